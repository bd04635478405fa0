// Mouse, keys and hints of the axis control tool: the handle drags, the zoom clicks and the
// rubber band in the axis area, the viewfinder line and the 37 keys.
#include <QWidget>
#include <chrono>
#include <cstdlib>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/MenuEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/ChartFormat.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisPopupMenus.h"
#include "platform/Format.h"
#include "toolkit/Cursors.h"

namespace vx {

using namespace axisctl;

namespace {

// The steady clock keeps a change of the system time from stretching or cutting the 300 ms window
// that MouseDown measures from lastDblClick_.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Popup menus are placed in screen coordinates, while pointer and handle positions are relative to
// the chart widget.
TPoint ScreenPoint(TChart& chart, int x, int y) {
    const QPoint p = chart.mapToGlobal(QPoint(x, y));
    return {p.x(), p.y()};
}

// index is the position in AxisShortCuts, the same number RunKey switches on, so a hint names the
// key that really runs the action.
std::string KeyText(int index) {
    return ShortCutToTextEx(AxisShortCuts[index]);
}

}  // namespace

// Any modifier setting other than scShift and scCtrl counts as Alt; GetHint names the key by the
// same rule.
bool TAxisControlToolEx::ZoomModifierHeld(TShiftState shift) const {
    if (ZoomModifier == scShift) return shift & ssShift;
    if (ZoomModifier == scCtrl) return shift & ssCtrl;
    return shift & ssAlt;
}

// ownsCursor_ records that this tool put up a special cursor. MouseMove resets the pointer only
// then, so it leaves a cursor set by someone else alone.
void TAxisControlToolEx::SetCursor(int cursor) {
    if (TChart* c = ParentChart()) SetControlCursor(*c, cursor);
    ownsCursor_ = cursor != crDefault;
}

// EnabledPosition is not consulted here, unlike in the drag branches, so a click on a position
// handle still raises the tool when moving the axis is switched off.
bool TAxisControlToolEx::OnAnyHandle(int x, int y) const {
    return OnRect(TopHandle, x, y) || OnRect(BodyHandle, x, y) || OnRect(BottomHandle, x, y) ||
           OnRect(ZeroHandle, x, y) || OnRect(ScaleHandle, x, y);
}

// An empty bitmap has no height to offer, so the size table stands in; the grips in MouseDown need
// a height in either case.
int TAxisControlToolEx::HandleHeight(int handle) const {
    const TBitmap& b = bitmaps_[static_cast<std::size_t>(handle)];
    return b.Empty() ? HandleSizes()[handle].H : b.Height();
}

// The drags of modes 4 to 6 write sds_ directly and then call this to bring the axis in line.
// Other axes follow only while GroupActive is set, that is after a Ctrl press found a group.
void TAxisControlToolEx::Apply(TActionGroups group) {
    UpdateAxisRange();
    PushRangeToAxis();
    if (GroupActive) ApplySDSToList(group, nullptr);
}

// GroupActive is cleared first, so a press without Ctrl can't inherit the group of an earlier
// drag. The list is counted after DoGroupEvent, and a list of one tool is no group.
void TAxisControlToolEx::GroupStart(TActionGroups action, TShiftState shift) {
    GroupActive = false;
    if (!EnabledActionGroup || !(shift & ssCtrl)) return;
    GroupList = CollectAxisTools(true, false);
    DoGroupEvent(action);
    GroupActive = GroupList.size() > 1;
}

// ---- Mouse ----

void TAxisControlToolEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button,
                                    TShiftState shift, int x, int y, int wheelDelta,
                                    bool& handled) {
    TChartCustomToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
    if (!Enabled || !axis_ || !ParentChart()) return;
    // Each event starts by wanting no viewfinder; MouseDown and MouseMove ask for it again when it
    // applies. UpdateViewfinder at the end compares the two states, so the line goes away once the
    // modifier is released or the pointer leaves.
    vfWanted_ = false;
    switch (kind) {
        case tmeDown:
            MouseDown(button, shift, x, y, handled);
            break;
        case tmeMove:
            MouseMove(shift, x, y, handled);
            break;
        case tmeUp:
            MouseUp(button, shift, x, y, handled);
            break;
        case tmeClick:
            handled = GestureMode != 0;
            if (!handled && OnAnyHandle(x, y)) {
                BringToTop();
                handled = true;
            }
            break;
        case tmeDblClick:
            handled = GestureMode != 0;
            if (EnabledPosition && OnRect(BodyHandle, x, y)) {
                // MouseDown drops a press on the body within 300 ms of this time, which would
                // otherwise start dragging the band just aligned.
                lastDblClick_ = NowMs();
                handled = true;
                BringToTop();
                // Shift gives 0 and Ctrl gives 1, the same actions as modes 12 and 13; a plain
                // double click gives 3, the stretch.
                AlignAxis(shift & ssShift ? 0 : shift & ssCtrl ? 1 : 3);
            }
            break;
        case tmeHold:
            if (GestureMode != 0) handled = true;
            break;
        default:
            break;
    }
    UpdateViewfinder();
}

void TAxisControlToolEx::MouseDown(TMouseButton button, TShiftState shift, int x, int y,
                                   bool& handled) {
    // A second button pressed during a gesture is swallowed and changes nothing.
    handled = GestureMode != 0;
    if (handled) return;
    int cursor = crDefault;
    if (button == mbLeft) {
        // Where handles overlap, the first test that fits wins. MouseMove tests in the same order,
        // so the cursor shown before a press announces the gesture that the press starts.
        if (OnRect(ScaleHandle, x, y)) {
            cursor = crMarkerScale;
            // The grip is the distance from the pointer to the row the handle stands for;
            // MouseMove adds it back so the handle doesn't jump. With Top at 40 and a press at 44
            // it is -4, and a move to row 54 then counts as row 50.
            grip_ = ScaleHandle.Top - y;
            GestureMode = 6;
            GroupStart(agScale, shift);
        } else if (EnabledPosition && OnRect(TopHandle, x, y)) {
            cursor = crMarkerUp;
            grip_ = TopHandle.Top - y;
            GestureMode = 1;
        } else if (EnabledPosition && OnRect(BodyHandle, x, y)) {
            if (NowMs() - lastDblClick_ < 300) {
                handled = true;  // the press that comes with a double click
                return;
            }
            if (shift & ssShift) {
                cursor = crMaximize;
                // Modes 12 and 13 only arm the action; MouseUp carries it out if the key is still
                // held over the body.
                GestureMode = 12;
            } else if (shift & ssCtrl) {
                cursor = crMinimize;
                GestureMode = 13;
            } else {
                cursor = crMarkerMove;
                // Measured to the middle of the handle, because DragBody places the centre of the
                // band.
                grip_ = BodyHandle.Top + HandleHeight(hBody) / 2 - y;
                GestureMode = 2;
            }
        } else if (EnabledPosition && OnRect(BottomHandle, x, y)) {
            cursor = crMarkerDown;
            // HandleGeometry puts the last row of this handle on the axis end, so Top + height - 1
            // is the row being dragged.
            grip_ = BottomHandle.Top + HandleHeight(hBottom) - 1 - y;
            GestureMode = 3;
        } else if (OnRect(ZeroHandle, x, y)) {
            if (shift & ssShift) {
                cursor = crMarkerDrift;
                ZeroRow = ZeroHandle.Top;
                driftPressRow_ = ZeroHandle.Top;
                grip_ = ZeroHandle.Top - y;
                // DriftAtRow works from the drift and row at the press on each move, so rounding
                // errors don't add up during the drag.
                driftStart_ = sds_.Drift;
                GestureMode = 5;
                GroupStart(agDrift, shift);
            } else {
                cursor = crMarkerShift;
                grip_ = ZeroHandle.Top + HandleHeight(hZero) / 2 - y;
                GestureMode = 4;
                GroupStart(agShift, shift);
            }
        }
    }
    // Reached with mode 0 when no left press took a handle. A right or middle press goes straight
    // here, so with the modifier held it can start a zoom even over a handle.
    if (GestureMode == 0 && OnRect(AxisArea, x, y) && ZoomModifierHeld(shift) &&
        button <= mbMiddle) {
        cursor = crZoomStart;
        vfWantedRow_ = zoomStartRow_ = y;
        vfWanted_ = true;
        // Left, right and middle become modes 7, 8 and 9; MouseUp accepts only the matching button
        // for each.
        GestureMode = static_cast<std::uint8_t>(7 + button);
    }
    lastRow_ = y;
    if (GestureMode != 0) {
        BringToTop();
        handled = true;
        SetCursor(cursor);
    } else if (button == mbRight && OnAnyHandle(x, y)) {
        // A right press on a handle starts no gesture; the popup menu waits for the release in
        // MouseUp.
        BringToTop();
        handled = true;
    }
}

void TAxisControlToolEx::MouseMove(TShiftState shift, int x, int y, bool& handled) {
    TChart& chart = *ParentChart();
    if (GestureMode == 0) {
        // A held button without a gesture here means the press belongs elsewhere, so neither the
        // cursor nor the handles change.
        if (Tools() && Tools()->HeldButtons != 0) return;
        int cursor = crDefault;
        if (OnRect(ScaleHandle, x, y))
            cursor = crMarkerScale;
        else if (EnabledPosition && OnRect(TopHandle, x, y))
            cursor = crMarkerUp;
        else if (EnabledPosition && OnRect(BodyHandle, x, y))
            cursor = shift & ssShift ? crMaximize : shift & ssCtrl ? crMinimize : crMarkerMove;
        else if (EnabledPosition && OnRect(BottomHandle, x, y))
            cursor = crMarkerDown;
        else if (OnRect(ZeroHandle, x, y))
            cursor = shift & ssShift ? crMarkerDrift : crMarkerShift;
        else if (OnRect(AxisArea, x, y) && ZoomModifierHeld(shift)) {
            cursor = crZoomStart;
            vfWanted_ = true;
            vfWantedRow_ = y;
        }
        handled = cursor != crDefault;
        if (handled)
            SetCursor(cursor);
        else if (ownsCursor_)
            SetCursor(crDefault);  // give the pointer back when it leaves the handles
        // With hidden markers the handles appear only while the pointer is in HotArea. Comparing
        // with HandlesDrawn limits the repaint to moves that cross its edge.
        if (!visibleMarker_ && OnRect(HotArea, x, y) != HandlesDrawn) {
            HandlesShown = !HandlesDrawn;
            Repaint();
        }
        return;
    }
    handled = true;
    const TRect plot = chart.ChartRect();
    const int t = plot.Top, b = plot.Bottom, ph = b - t;
    // PercentAt divides by this height.
    if (ph == 0) return;
    int yy = y + grip_;
    const int s = AxisS(), e = AxisE();
    switch (GestureMode) {
        case 1:
            // With the plot top at 20 and a height of 400, row 120 is 25 %. DragTop then applies
            // the minimum height of the band.
            StoreBand(DragTop(band_, PercentAt(std::max(yy, t), t, ph)));
            break;
        case 2:
            StoreBand(DragBody(band_, PercentAt(yy, t, ph)));
            break;
        case 3:
            StoreBand(DragBottom(band_, PercentAt(std::min(yy, b), t, ph)));
            break;
        case 4:
            // ShiftAtRow limits the row to the axis, so the zero point can't be dragged off it.
            sds_.Shift = ShiftAtRow(yy, s, e, Inverted());
            Apply(agShift);
            break;
        case 5:
            ZeroRow = yy;
            sds_.Drift = DriftAtRow(driftStart_, driftPressRow_, yy, shown_, s, e, Inverted());
            Apply(agDrift);
            Repaint();
            break;
        case 6:
            yy = std::max(yy, t);
            sds_.Scale = ScaleAtRow(yy, s, e);
            Apply(agScale);
            break;
        case 7:
        case 8:
            // Up to 5 rows of movement still count as a click: after a press at row 100, row 105
            // keeps the click and row 106 starts the band. Mode 9 has no case here, so the middle
            // button never draws a band.
            if (std::abs(zoomStartRow_ - y) > 5) {
                GestureMode = GestureMode == 7 ? 10 : 11;
                SetCursor(GestureMode == 10 ? crZoomIn : crZoomOut);
                if (Tools()) Tools()->ChartEvent(tceRubberBand, {}, 0);
                // Must come before DrawZoomRect, which draws nothing without the two images made
                // here.
                BeginZoomRect();
                DrawZoomRect(y);
            }
            break;
        case 10:
        case 11:
            DrawZoomRect(y);
            break;
        default:
            break;
    }
    lastRow_ = y;
}

void TAxisControlToolEx::MouseUp(TMouseButton button, TShiftState shift, int x, int y,
                                 bool& handled) {
    TChart& chart = *ParentChart();
    if (GestureMode == 0) {
        // Without a gesture only the right button matters. The axis area is tested before the zero
        // handle, so the basic menu wins where both apply; with neither menu the event is passed
        // on.
        if (button != mbRight) return;
        handled = true;
        if (OnRect(AxisArea, x, y) && EnabledBasicPM)
            ShowBasicPopupMenu(ScreenPoint(chart, x, y));
        else if (OnRect(ZeroHandle, x, y) && EnabledZeroPM) {
            const TPoint p = ScreenPoint(chart, x, y);
            ShowZeroPopupMenu(p.X, p.Y);
        } else
            handled = false;
        return;
    }
    handled = true;
    const int mode = GestureMode;
    const int s = AxisS(), e = AxisE();
    if (button == mbLeft && mode >= 1 && mode <= 6) {
        GestureMode = 0;
        if (mode == 5) Repaint();
    } else if ((mode == 7 && button == mbLeft) || (mode == 8 && button == mbRight) ||
               (mode == 9 && button == mbMiddle)) {
        // Releasing the modifier before the button cancels the zoom click, but the gesture ends
        // all the same.
        if (ZoomModifierHeld(shift))
            StoreSDS(ZoomClick(minimum_, maximum_, sds_, button, y, s, e, Inverted()));
        GestureMode = 0;
    } else if ((mode == 10 && button == mbLeft) || (mode == 11 && button == mbRight)) {
        // The pressed and released rows may come in either order and lie beyond the axis; ZoomBand
        // sorts and limits them.
        StoreSDS(
            ZoomBand(minimum_, maximum_, sds_, mode == 10, zoomStartRow_, y, s, e, Inverted()));
        EndZoomRect();
        GestureMode = 0;
    } else if (button == mbLeft && (mode == 12 || mode == 13)) {
        const bool held = mode == 12 ? (shift & ssShift) : (shift & ssCtrl);
        if (held && OnRect(BodyHandle, x, y)) AlignAxis(mode == 12 ? 0 : 1);
        GestureMode = 0;
    }
    // Releasing a different button leaves the gesture running, and the group has to stay active
    // with it.
    if (GestureMode == 0) GroupActive = false;
}

// ---- Viewfinder ----

void TAxisControlToolEx::UpdateViewfinder() {
    // The row counts only while the line is wanted; a move with no viewfinder before or after it
    // costs nothing.
    if (vfWanted_ == vfShown_ && (!vfWanted_ || vfWantedRow_ == vfRow_)) return;
    vfShown_ = vfWanted_;
    if (vfWanted_) vfRow_ = vfWantedRow_;
    if (!VisibleZoomViewfinder) return;
    // Nothing is drawn here: a change only starts the tool timer.
    if (TChart* c = ParentChart()) c->StartToolTimer(10);
}

// ---- Rubber band ----

void TAxisControlToolEx::BeginZoomRect() {
    TChart* chart = ParentChart();
    // Both images are dropped first, so a chart without an overlay leaves them null, which
    // DrawZoomRect and EndZoomRect test for. savedImage_ stays as it was taken; workImage_ is
    // overwritten on each move.
    savedImage_.reset();
    workImage_.reset();
    if (!chart || !chart->OverlayBitmap()) return;
    savedImage_ = std::make_shared<TBitmap>(*chart->OverlayBitmap());
    workImage_ = std::make_shared<TBitmap>(savedImage_->Width(), savedImage_->Height());
}

void TAxisControlToolEx::DrawZoomRect(int row) {
    TChart* chart = ParentChart();
    if (!chart || !savedImage_ || !workImage_) return;
    lastRow_ = row;
    *workImage_ = *savedImage_;
    // The moving end stops at the ends of the axis even when the pointer goes on.
    const int r = std::clamp(row, AxisS(), AxisE());
    const TRect plot = chart->ChartRect();
    const int top = std::min(r, zoomStartRow_), bottom = std::max(r, zoomStartRow_);
    const TRect band{plot.Left + 1, top, plot.Right, bottom + 1};
    // The work image has just been refilled from savedImage_; without that, the translucent fills
    // of successive moves would pile up and leave old bands behind.
    FillBitmapRectAlpha(*workImage_, band, ZoomRectBrusColor, ZoomRectTransparency);
    TCanvas& c = workImage_->Canvas();
    c.Pen = {ZoomRectPenColor, 1, psSolid, pmCopy};
    // A clear brush lets the outline go round the band without covering the fill.
    c.Brush = {clWhite, bsClear};
    c.Rectangle(band);
    // Flushed before the bitmap is copied below, so that the outline is in the copy.
    c.Backend().Flush();
    // A fresh copy each time: the window may still hold the one it showed last.
    chart->SetTransientImage(std::make_shared<TBitmap>(*workImage_));
}

void TAxisControlToolEx::EndZoomRect() {
    TChart* chart = ParentChart();
    if (savedImage_) {
        // The event carries a plain pointer into savedImage_, so it has to go out before the
        // reset.
        if (Tools()) Tools()->ChartEvent(tceRestoreImage, {nullptr, savedImage_.get()}, 0);
        savedImage_.reset();
        if (chart) chart->SetTransientImage(nullptr);
    } else if (chart) {
        // No image was saved, so there is nothing to put back and the tool layer is painted again
        // instead.
        chart->RepaintToolLayer(false);
    }
    workImage_.reset();
}

// ---- Keys ----

void TAxisControlToolEx::DoToolShortCut(TAxisControlToolEx* tool, TShortCut key) {
    // The caller doesn't learn whether the key was used; a null tool is ignored.
    bool handled = false;
    if (tool) tool->ShortCut(key, handled);
}

void TAxisControlToolEx::ShortCut(TShortCut key, bool& handled) {
    TChartCustomToolEx::ShortCut(key, handled);
    // Tested before Enabled and axis_, so a band can be dropped even if the tool was switched off
    // during the drag. Shift, Drift and Scale keep their values.
    if (key == VK_ESCAPE && (GestureMode == 10 || GestureMode == 11)) {
        EndZoomRect();
        GestureMode = 0;
        handled = true;
        return;
    }
    if (!Enabled || !axis_) return;
    int idx = -1;
    // The first match wins, so a key listed twice runs the action with the lower index.
    for (int i = 0; i < kShortCutCount && idx < 0; ++i)
        if (AxisShortCuts[i] == key) idx = i;
    if (idx < 0) return;
    if (EnabledBasicPM) {
        handled = true;
        // The handler is asked about any key in the table, not just those of the basic menu, but
        // only while that menu is enabled. Setting disabled uses up the key without running it.
        if (OnShortCut) {
            bool disabled = false;
            OnShortCut(this, key, disabled);
            if (disabled) return;
        }
        if (idx <= 11) {
            RunKey(idx);
            return;
        }
        handled = false;
    }
    if (EnabledZeroPM) {
        handled = true;
        // Keys 26 to 29 belong to the zero menu and run only while it is enabled.
        if (idx >= 26 && idx <= 29) {
            RunKey(idx);
            return;
        }
        handled = false;
    }
    handled = true;
    // With positioning switched off, the keys that move or align the axis are swallowed, not
    // passed on.
    if (!EnabledPosition && idx >= 12 && idx <= 23) return;
    // What is left are keys 12 to 25 and 30 to 36. A menu key whose menu is disabled falls through
    // and stays unhandled.
    if (idx >= 12 && !(idx >= 26 && idx <= 29)) {
        RunKey(idx);
        return;
    }
    handled = false;
}

bool TAxisControlToolEx::RunKey(int idx) {
    // Entry 0 is never read, because key 0 opens the menu and returns before the lookup.
    static constexpr int kBasicItem[12] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 13};
    static constexpr int kZeroItem[4] = {4, 11, 15, 13};
    if (idx == 0) {
        TChart* chart = ParentChart();
        // A key has no pointer position, so the menu opens at the middle of the axis area.
        if (chart)
            ShowBasicPopupMenu(ScreenPoint(*chart, (AxisArea.Left + AxisArea.Right) / 2,
                                           (AxisArea.Top + AxisArea.Bottom) / 2));
        return true;
    }
    if (idx <= 11) {
        // The item number is passed times 256: key 3 finds item 2 and sends 512.
        BasicMenuClick(this, kBasicItem[idx] * 256, false);
        return true;
    }
    if (idx >= 26 && idx <= 29) {
        ZeroMenuClick(this, kZeroItem[idx - 26], false);
        return true;
    }
    // Shift runs from the top of a normal axis and from the bottom of an inverted one, so moving
    // the zero point up by a tenth of the axis needs opposite signs.
    const double up = Inverted() ? 0.1 : -0.1;
    switch (idx) {
        case 12:
            StoreBand(KeyBandUp(band_));
            break;
        case 13:
            StoreBand(KeyBandDown(band_));
            break;
        case 14:
        case 15: {
            const TBand b = KeyStart(band_, idx == 14 ? -kKeyStep : kKeyStep);
            SetPosition(b.Start, b.End);
            break;
        }
        case 16:
        case 17: {
            const TBand b = KeyEnd(band_, idx == 16 ? -kKeyStep : kKeyStep);
            SetPosition(b.Start, b.End);
            break;
        }
        case 18:
            // Keys 18 to 21 don't follow the order of the align numbers: they give 5, 6, 4 and 2.
            AlignAxis(5);
            break;
        case 19:
            AlignAxis(6);
            break;
        case 20:
            AlignAxis(4);
            break;
        case 21:
            AlignAxis(2);
            break;
        case 22:
        case 23:
            // Keys 22 and 23 reach the handler as 1 and 2; without a handler they count as run but
            // do nothing.
            if (OnAlignUser) OnAlignUser(this, static_cast<std::uint8_t>(idx - 21));
            break;
        case 24:
            SetShift(sds_.Shift + up);
            break;
        case 25:
            SetShift(sds_.Shift - up);
            break;
        case 30:
        case 31:
            // A larger Scale shows more of the range, so this zooms out: 0.4 becomes 0.6.
            SetScale(sds_.Scale * 1.5);
            break;
        case 32:
        case 33:
            SetScale(1);
            break;
        case 34:
        case 35:
            SetScale(sds_.Scale / 1.5);
            break;
        case 36:
            // These values make MapRange return exactly the reference range.
            SetSDS(0.5, 0, 1);
            break;
        default:
            return false;
    }
    return true;
}

// ---- Hints ----

void TAxisControlToolEx::GetHint(int x, int y, std::string& text, bool& handled) {
    TChartCustomToolEx::GetHint(x, y, text, handled);
    if (!Enabled || !axis_) return;
    handled = true;
    const std::string group =
        EnabledActionGroup ? ". Применить ко всем - удерживайте Ctrl" : std::string();
    // The hint call brings no shift state, so the keys are read at this moment.
    const TShiftState keys = KeyboardShiftState();
    const bool onBody = EnabledPosition && OnRect(BodyHandle, x, y);
    const int mode = GestureMode;
    // A running gesture is tested first, so its live value stays in the hint even when the pointer
    // has left the handle.
    if (mode == 1 || mode == 3) {
        text = Format("Относительная высота оси %.0f %%", {band_.End - band_.Start});
    } else if (mode == 2) {
        text =
            Format("Относительное положение центра оси %.0f %%", {(band_.Start + band_.End) / 2});
    } else if (mode == 4) {
        text = Format("Относительное смещение нуля %.0f %%", {sds_.Shift * 100});
    } else if (mode == 5) {
        text = "Абсолютный сдвиг нуля " + FormatFloatPicture("#,##0.###", sds_.Drift);
    } else if (mode == 6) {
        // Scale is the shown part of the range, so its inverse is the magnification: 0.5 reads as
        // 200 %.
        text = Format("Масштаб %.0f %%", {100 / sds_.Scale});
    } else if (OnRect(ScaleHandle, x, y)) {
        // Each scale action has two keys; the hint names only the second of each pair.
        text = Format("Увеличить / уменьшить масштаб ([+] %s, 1:1 %s, [-] %s)",
                      {KeyText(35), KeyText(33), KeyText(31)}) +
               group;
    } else if (EnabledPosition && OnRect(TopHandle, x, y)) {
        text = Format("Переместить верхнюю границу оси (%s, %s)", {KeyText(14), KeyText(15)});
    } else if (EnabledPosition && OnRect(BottomHandle, x, y)) {
        text = Format("Переместить нижнюю границу оси (%s, %s)", {KeyText(16), KeyText(17)});
    } else if (mode == 12 || (onBody && (keys & ssShift))) {
        text = "Развернуть выбранную ось на весь экран или восстановить предыдущий размер оси";
    } else if (mode == 13 || (onBody && (keys & ssCtrl))) {
        text = "Свернуть выбранную ось или восстановить предыдущий размер оси";
    } else if (onBody) {
        text = Format(
            "Переместить ось (%s, %s). Растянуть ось - двойной щелчок. Развернуть / свернуть "
            "ось - щелчок + Shift / Ctrl",
            {KeyText(12), KeyText(13)});
    } else if (OnRect(ZeroHandle, x, y)) {
        text = Format(
                   "Всплывающее меню - щелчок правой кнопкой. Сместить ноль в пределах оси (%s, "
                   "%s). Сдвинуть ноль (%s, %s)",
                   {KeyText(24), KeyText(25), KeyText(27), KeyText(28)}) +
               group;
    } else if (OnRect(AxisArea, x, y)) {
        const char* mod = ZoomModifier == scShift  ? "Shift"
                          : ZoomModifier == scCtrl ? "Ctrl"
                                                   : "Alt";
        text = Format(
            "Всплывающее меню - щелчок правой кнопкой. Увеличить - щелчок левой кнопкой + %s. "
            "Уменьшить - щелчок правой кнопкой + %s",
            {mod, mod});
    } else {
        handled = false;
    }
}

}  // namespace vx
