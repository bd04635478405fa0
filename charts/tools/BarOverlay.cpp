// What the bar paints over its chart: the zoom rectangle composed off screen and shown as the
// chart's transient image, the viewfinder drawn and erased with an inverting pen on the
// overlay, the pre-trigger marker; and the hollow-cross cursor.
#include "charts/tools/BarOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/BarChartMouse.h"
#include "toolkit/Bitmap.h"

namespace vx {

TPreTrigShape BarPreTrigShape(double a, double viewMin, double viewMax, int apexPx,
                              const TRect& plot, int labelRow) {
    int b = apexPx, left = apexPx - 6, right = apexPx + 6;
    // Outside the view the apex sits on the plot's edge and the base runs inwards only, so the
    // marker becomes a right triangle. With plot.Left 50 the base goes from 50 to 56 instead of 6
    // pixels to either side.
    if (a < viewMin) {
        b = left = plot.Left;
        right = b + 6;
    } else if (a > viewMax) {
        b = right = plot.Right;
        left = b - 6;
    }
    const int base = plot.Bottom;
    TPreTrigShape s;
    s.Corners = {TPoint{b, base}, TPoint{left, base + 6}, TPoint{right, base + 6}};
    s.HitRect = {b - 7, base, b + 7, base + labelRow};
    return s;
}

TColor BarPreTrigColor(double preTrigger, double min, double max, double pixelValue) {
    return preTrigger >= min - pixelValue && preTrigger <= max + pixelValue ? clGreen : clRed;
}

TRect BarZoomRect(int pressX, int x, const TRect& plot) {
    // The inner max keeps the upper bound from falling below the lower one on a plot of negative
    // width, where std::clamp would be undefined.
    const int a = std::clamp(x, plot.Left, std::max(plot.Left, plot.Right));
    int l = std::min(a, pressX), r = std::max(a, pressX);
    // A drag that has not moved yet still covers one column, so the rectangle has a width to fill.
    if (l == r) r = l + 1;
    return {l, plot.Top + 1, r, plot.Bottom};
}

// ---- The bar's overlay ----

TBitmap* TBarChartMouse::Overlay() const {
    // Null without a chart, so a caller that has tested the overlay may use Chart() without
    // another test.
    return Chart() ? Chart()->OverlayBitmap() : nullptr;
}

// Takes the snapshot that DrawZoomRect composes on and RestoreChartImage puts back. The flush
// comes first so that pending canvas painting is in the pixels when they are copied. The work
// image starts without the chart's picture, hence its whole area is marked dirty.
void TBarChartMouse::CaptureChartImage() {
    TBitmap* overlay = Overlay();
    if (!overlay) return;
    overlay->Canvas().Backend().Flush();
    savedImage_ = std::make_shared<TBitmap>(*overlay);
    workImage_ = std::make_shared<TBitmap>(overlay->Width(), overlay->Height());
    workDirty_ = spareDirty_ = workImage_->BoundsRect();
}

namespace {

// Copies the rectangle r of from into to (both of one size).
void CopyRect(TBitmap& to, const TBitmap& from, const TRect& r) {
    // Clipping to the bitmap keeps the row addresses valid for a stale or oversized rectangle. The
    // rows are copied as raw memory at 4 bytes a pixel, so canvas painting on either bitmap has to
    // be flushed before.
    const TRect c = IntersectRect(r, from.BoundsRect());
    if (c.IsEmpty()) return;
    const auto bytes = static_cast<std::size_t>(c.Right - c.Left) * 4;
    for (int y = c.Top; y < c.Bottom; ++y)
        std::memcpy(to.ScanLine(y) + c.Left * 4, from.ScanLine(y) + c.Left * 4, bytes);
}

}  // namespace

// Composes snapshot plus rectangle in an image the chart is not holding, then hands that image
// over. Without a snapshot from CaptureChartImage it does nothing. A null canvas is allowed: the
// result then goes only to the transient image.
void TBarChartMouse::DrawZoomRect(TCanvas* canvas, int x) {
    TChart* chart = Chart();
    if (!chart || !savedImage_ || !workImage_) return;
    // The window may still show the last composition: compose into the other one.
    if (workImage_.use_count() > 1) {
        // A second owner means the image is still in use, so the two images trade places. Each
        // dirty rectangle moves with its image, because the two were last painted at different
        // drag positions. If the spare is absent or also held, a new image is made and marked
        // dirty all over.
        std::swap(workImage_, spareImage_);
        std::swap(workDirty_, spareDirty_);
        if (!workImage_ || workImage_.use_count() > 1) {
            workImage_ = std::make_shared<TBitmap>(savedImage_->Width(), savedImage_->Height());
            workDirty_ = workImage_->BoundsRect();
        }
    }
    TBitmap& work = *workImage_;
    // Only what the last rectangle of this image covered goes back to the saved pixels.
    if (work.Width() != savedImage_->Width() || work.Height() != savedImage_->Height()) {
        work.SetSize(savedImage_->Width(), savedImage_->Height());
        workDirty_ = work.BoundsRect();
    }
    // The restore and the alpha fill below write straight to memory, so queued canvas work must
    // land before them or it would paint over the result.
    work.Canvas().Backend().Flush();
    CopyRect(work, *savedImage_, workDirty_);
    const TRect r = BarZoomRect(PressX, x, chart->ChartRect());
    // The translucent fill goes in before the outline, which therefore keeps its full colour.
    FillBitmapRectAlpha32(work.ScanLine(0), work.Width(), work.Height(), work.BytesPerLine(),
                          r.Left, r.Top, r.Right, r.Bottom, model_->ZoomRectBrusColor,
                          static_cast<TTransparency>(model_->ZoomRectTransparency));
    TCanvas& c = work.Canvas();
    c.Pen = {model_->ZoomRectPenColor, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsClear};
    c.Rectangle(r);
    c.Backend().Flush();
    // The next composition into this image has to restore just this rectangle, which keeps a drag
    // cheap on a large chart.
    workDirty_ = r;
    if (canvas) canvas->Draw(0, 0, work);
    chart->SetTransientImage(workImage_);
}

void TBarChartMouse::RestoreChartImage() {
    TChart* chart = Chart();
    if (savedImage_) {
        if (chart) {
            // The event is sent before the snapshot is copied back, so a tool that answers it, as
            // ChartEvent below does, can still add its drawing to the saved picture. Copying first
            // would lose that drawing from the overlay.
            if (auto* tools = TChartToolsEx::Find(*chart))
                tools->ChartEvent(tceRestoreImage, {nullptr, savedImage_.get()}, 0);
            TBitmap* overlay = Overlay();
            // A snapshot of another size no longer fits the overlay and is dropped without being
            // copied.
            if (overlay && overlay->Width() == savedImage_->Width() &&
                overlay->Height() == savedImage_->Height())
                *overlay = *savedImage_;
            chart->SetTransientImage(nullptr);
        }
        savedImage_.reset();
    } else if (chart) {
        // With no snapshot to put back, the tool layer is repainted instead.
        chart->RepaintToolLayer(false);
    }
    workImage_.reset();
    spareImage_.reset();
}

// The pen inverts what is under it, so drawing the same cross twice brings the old pixels back.
// With atStored the last position is used again, which is how a cross is erased; otherwise the
// cursor, held one pixel inside the plot, becomes the new stored position.
void TBarChartMouse::DrawViewfinder(TCanvas& canvas, bool atStored, TPoint cursor) {
    TChart* chart = Chart();
    if (!chart) return;
    const TRect plot = chart->ChartRect();
    if (!atStored)
        viewfinderPos_ = {
            std::clamp(cursor.X, plot.Left + 1, std::max(plot.Left + 1, plot.Right - 1)),
            std::clamp(cursor.Y, plot.Top + 1, std::max(plot.Top + 1, plot.Bottom - 1))};
    canvas.Pen = {clBlack, 1, psSolid, pmNotXor};
    canvas.MoveTo(plot.Left, viewfinderPos_.Y);
    canvas.LineTo(plot.Right, viewfinderPos_.Y);
    canvas.MoveTo(viewfinderPos_.X, plot.Top);
    canvas.LineTo(viewfinderPos_.X, plot.Bottom);
    // The copy mode is put back so that later drawing on this canvas does not invert.
    canvas.Pen.Mode = pmCopy;
}

void TBarChartMouse::FollowViewfinder(TPoint cursor) {
    TBitmap* overlay = Overlay();
    // The overlay is tested before Chart() is used. A dirty overlay is left alone, and PaintChart
    // draws a new cross when it paints.
    if (!viewfinder_ || viewfinderSuspended_ || !overlay || Chart()->OverlayDirty()) return;
    TCanvas& c = overlay->Canvas();
    // This pair must keep its order: the first call erases at the stored position, and the second
    // overwrites that position.
    DrawViewfinder(c, true, cursor);
    DrawViewfinder(c, false, cursor);
    c.Backend().Flush();
    Chart()->update();
}

void TBarChartMouse::SetViewfinder(bool value) {
    if (value == viewfinder_) return;
    // The flag changes before any repaint because PaintChart reads it to decide whether to draw
    // the cross.
    viewfinder_ = value;
    TChart* chart = Chart();
    if (!chart) return;
    // Switching off repaints the layer instead of inverting the cross away. Switching on can draw
    // directly, provided the overlay is up to date.
    if (!value || viewfinderSuspended_) {
        chart->RepaintToolLayer(true);
    } else if (TBitmap* overlay = Overlay(); overlay && !chart->OverlayDirty()) {
        DrawViewfinder(overlay->Canvas(), false, CursorInChart());
        overlay->Canvas().Backend().Flush();
        chart->update();
    }
}

void TBarChartMouse::SetHollowCross(bool value) {
    if (value == hollowCross_) return;
    hollowCross_ = value;
    if (!Chart()) return;
    const TPoint p = CursorInChart();
    // The cursor is built for its current place in the chart and shown at once, without waiting
    // for the mouse to move.
    SetChartCursor(HollowCrossCursor(p.X, p.Y));
    ShowCursorNow();
}

// Takes the cross off the overlay while a rubber band is active and puts it back afterwards. The
// suspended flag also keeps FollowViewfinder and PaintChart from drawing it in between.
void TBarChartMouse::ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) {
    TBitmap* overlay = Overlay();
    if (kind == tceRubberBand) {
        viewfinderSuspended_ = true;
        if (viewfinder_ && overlay && !Chart()->OverlayDirty()) {
            DrawViewfinder(overlay->Canvas(), true, viewfinderPos_);
            overlay->Canvas().Backend().Flush();
        }
    } else if (kind == tceRestoreImage) {
        viewfinderSuspended_ = false;
        if (viewfinder_ && overlay) {
            DrawViewfinder(overlay->Canvas(), false, CursorInChart());
            overlay->Canvas().Backend().Flush();
            if (obj.Bitmap) {
                // The call above has just stored the position, so the bitmap gets its cross in
                // exactly the same place as the overlay. A later erase then works whichever of the
                // two pictures ends up on the overlay.
                DrawViewfinder(obj.Bitmap->Canvas(), true, viewfinderPos_);
                obj.Bitmap->Canvas().Backend().Flush();
            }
        }
    }
}

void TBarChartMouse::PaintChart(TChart& chart, TCanvas& canvas) {
    model_->UpdateScrollBar();
    TBitmap* overlay = chart.OverlayBitmap();
    // The chart may also be painted on some other canvas; only a paint of the overlay itself may
    // renew the snapshot.
    const bool onOverlay = overlay && &overlay->Canvas() == &canvas;
    if ((MouseAction == bgZoomInRect || MouseAction == bgZoomOutRect) && savedImage_) {
        if (onOverlay) {
            // A repaint during a zoom drag makes the snapshot outdated, so it is taken again
            // before the rectangle goes on top; otherwise the drag would keep showing the old
            // chart.
            canvas.Backend().Flush();
            *savedImage_ = *overlay;
            // Both compositions start again from the new copy.
            workDirty_ = spareDirty_ = savedImage_->BoundsRect();
        }
        DrawZoomRect(&canvas, CursorInChart().X);
    } else if (viewfinder_ && !viewfinderSuspended_) {
        DrawViewfinder(canvas, false, CursorInChart());
    }
    if (model_->PreTrigOn) PaintPreTrigMarker(chart, canvas);
}

void TBarChartMouse::PaintPreTrigMarker(TChart& chart, TCanvas& canvas) {
    const TChartAxis* axis = chart.BottomAxis();
    // The pre-trigger is an offset, counted from the start of the data in data mode and from the
    // left end of the view otherwise.
    const double a = (model_->DataMode ? model_->DataMin : model_->ViewMin) + model_->PreTrigger;
    int labelRow = 7;
    // A negative font height, as Windows fonts use for the character height, enlarges the row: -12
    // gives 19.
    if (!model_->DataMode && axis->Labels && !axis->GridStatic())
        labelRow = 7 - axis->LabelsFont.Height();
    const TRect plot = chart.ChartRect();
    const TPreTrigShape s = BarPreTrigShape(a, model_->ViewMin, model_->ViewMax,
                                            axis->CalcXPosValue(a), plot, labelRow);
    preTrigRect_ = s.HitRect;
    const int px = axis->IEndPos() - axis->IStartPos();
    // An axis of no width gives a tolerance of 0 instead of a division by zero. An axis 0 to 100
    // over 500 pixels gives 0.2; the absolute value below covers an axis that runs backwards.
    const double pixelValue = px != 0 ? (axis->Maximum() - axis->Minimum()) / px : 0;
    const TColor color = BarPreTrigColor(model_->PreTrigger, model_->PreTrigMin,
                                         model_->GetPreTrigMax(), std::fabs(pixelValue));
    const auto paint = [&](TCanvas& c) {
        c.Pen = {color, 1, psSolid, pmCopy};
        c.Brush = {color, bsSolid};
        c.Polygon(s.Corners);
    };
    paint(canvas);
    // During a suspended drag the marker is painted into the snapshot as well, since
    // RestoreChartImage copies that over the overlay. Both compositions are marked dirty so that
    // they pick it up.
    if (viewfinderSuspended_ && savedImage_) {
        paint(savedImage_->Canvas());
        savedImage_->Canvas().Backend().Flush();
        workDirty_ = spareDirty_ = savedImage_->BoundsRect();
    }
}

}  // namespace vx
