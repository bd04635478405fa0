/*
 * Lays out a chart's axes and plot rectangle, draws the chart in layers onto a given canvas, and
 * brings the result to the window through cached images. With BufferedDisplay on, paintEvent calls
 * UpdateImage, which draws again only when dirty_ is set or the size differs, and then ShowImage,
 * where ComposeImage adds the tools to an overlay copy or to the chart image itself. While Draw
 * runs, canvas_ is set, and both nested draws and Invalidate return at once. The chart owns its
 * axes and series; drawOrder_ holds plain pointers to the same axes, so both lists must change
 * together.
 */
#include "charts/pack/Chart.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <utility>

namespace vx {

namespace {

constexpr TColor kPalette[] = {clRed,   clBlue, clGreen,  clFuchsia, clTeal,
                               clOlive, clNavy, clMaroon, clPurple,  clGray};

// Restores the canvas clip on leaving.
class TClipKeeper {
public:
    explicit TClipKeeper(TCanvas& c) : c_(c), had_(c.HasClip()), clip_(c.ClipRect()) {}
    ~TClipKeeper() { Restore(); }
    void Restore() {
        // clip_ counts only when there was a clip at construction. Otherwise the clip is removed,
        // so that a limit set inside the scope does not stay on the canvas.
        if (had_) {
            c_.SetClipRect(clip_);
        } else {
            c_.RemoveClip();
        }
    }
    // A copy would restore the same canvas a second time, at a moment nobody chose.
    TClipKeeper(const TClipKeeper&) = delete;
    TClipKeeper& operator=(const TClipKeeper&) = delete;

private:
    TCanvas& c_;
    bool had_;
    TRect clip_;
};

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent) {
    // The order is fixed: LeftAxis, TopAxis, RightAxis and BottomAxis read indexes 0 to 3, and
    // custom axes are expected from index kStandardAxes on.
    axes_.push_back(std::make_unique<TChartAxis>(this, false, false, false));  // left
    axes_.push_back(std::make_unique<TChartAxis>(this, true, true, false));    // top
    axes_.push_back(std::make_unique<TChartAxis>(this, false, true, false));   // right
    axes_.push_back(std::make_unique<TChartAxis>(this, true, false, false));   // bottom
    for (auto& a : axes_) drawOrder_.push_back(a.get());
    // The chart image covers the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tools see moves without a button held, and Shift, Ctrl and Alt as the keyboard has
    // them.
    setMouseTracking(true);
    InstallKeyboardTracker();
}

TChart::~TChart() {
    destroying_ = true;
    // The timer's callback captures this chart, so a pending tick must not outlive it.
    if (toolTimer_) Timers().Stop(toolTimer_);
    // The list frees the tools still on the chart; they find it being destroyed.
    tools_.reset();
    // Series first: they refer to the axes.
    for (auto& s : series_) s->chart_ = nullptr;
    series_.clear();
}

TChartAxis* TChart::AddCustomAxis(bool horizontal) {
    axes_.push_back(std::make_unique<TChartAxis>(this, horizontal, false, true));
    drawOrder_.push_back(axes_.back().get());
    Invalidate();
    return axes_.back().get();
}

void TChart::RemoveCustomAxis(TChartAxis* axis) {
    // The search starts behind the four standard axes, so passing one of them finds nothing and
    // leaves the chart unchanged.
    const auto it = std::find_if(axes_.begin() + kStandardAxes, axes_.end(),
                                 [&](const auto& a) { return a.get() == axis; });
    if (it == axes_.end()) return;
    for (auto& s : series_) {
        if (s->horizAxis_ == axis) s->horizAxis_ = nullptr;
        if (s->vertAxis_ == axis) s->vertAxis_ = nullptr;
    }
    // The plain pointer leaves the draw order before the axis is freed on the next line; otherwise
    // the next drawing would follow a dangling pointer.
    std::erase(drawOrder_, axis);
    axes_.erase(it);
    Invalidate();
}

TChartAxis* TChart::CustomAxis(int index) const {
    if (index < 0 || index >= CustomAxisCount()) return nullptr;
    // Custom index 0 is axes_[4], the first entry after the standard axes.
    return axes_[static_cast<std::size_t>(kStandardAxes + index)].get();
}

TChartAxis* TChart::Axis(int index) const {
    if (index < 0 || index >= AxisCount()) return nullptr;
    return axes_[static_cast<std::size_t>(index)].get();
}

void TChart::MoveAxisLast(TChartAxis* axis) {
    const auto it = std::find(drawOrder_.begin(), drawOrder_.end(), axis);
    // An axis that is not in the list, or is already last, causes no repaint.
    if (it == drawOrder_.end() || it + 1 == drawOrder_.end()) return;
    drawOrder_.erase(it);
    drawOrder_.push_back(axis);
    Invalidate();
}

TChartSeries* TChart::AddSeries(std::unique_ptr<TChartSeries> series) {
    if (!series) return nullptr;
    // A series that still belongs to a chart is taken out of that chart's list first. DetachSeries
    // releases it there without freeing it, so this unique_ptr stays the only owner.
    if (series->chart_) series->chart_->DetachSeries(series.get());
    TChartSeries* s = series.get();
    s->chart_ = this;
    // The colour follows the number of series already present: the first takes entry 0, clRed, and
    // the eleventh takes 10 % 10 = 0, clRed again. A series with a colour of its own keeps it.
    if (!s->colorSet_) s->color_ = kPalette[series_.size() % std::size(kPalette)];
    series_.push_back(std::move(series));
    Invalidate();
    return s;
}

void TChart::DetachSeries(TChartSeries* series) {
    // Called by a series being destroyed: release without freeing it again.
    const auto it = std::find_if(series_.begin(), series_.end(),
                                 [&](const auto& p) { return p.get() == series; });
    if (it == series_.end()) return;
    // Erasing the entry while it still owned the series would delete an object that is already
    // being destroyed, or that AddSeries is moving to a new owner.
    it->release();
    series_.erase(it);
    series->chart_ = nullptr;
    Invalidate();
}

void TChart::RemoveSeries(TChartSeries* series) {
    const auto it = std::find_if(series_.begin(), series_.end(),
                                 [&](const auto& p) { return p.get() == series; });
    if (it == series_.end()) return;
    // Ownership moves to a local, so the series is freed only on return, when it is out of the
    // list and its chart_ is null. Its destruction then has no chart to detach from.
    std::unique_ptr<TChartSeries> owned = std::move(*it);
    series_.erase(it);
    owned->chart_ = nullptr;
    Invalidate();
}

void TChart::RemoveAllSeries() {
    // Cleared beforehand so that no series being freed calls DetachSeries and changes series_ in
    // the middle of clear().
    for (auto& s : series_) s->chart_ = nullptr;
    series_.clear();
    Invalidate();
}

TChartSeries* TChart::Series(int index) const {
    if (index < 0 || index >= SeriesCount()) return nullptr;
    return series_[static_cast<std::size_t>(index)].get();
}

int TChart::SeriesIndex(const TChartSeries* series) const {
    for (int i = 0; i < SeriesCount(); ++i) {
        if (series_[static_cast<std::size_t>(i)].get() == series) return i;
    }
    return -1;
}

void TChart::SetColor(TColor value) {
    if (color_ == value) return;
    color_ = value;
    if (tools_) tools_->ChartEvent(tceColorChanged, {}, 0);
    Invalidate();
}

void TChart::SetMarginMin(int side, int pixels) {
    if (side < 0 || side > 3 || marginMin_[side] == pixels) return;
    marginMin_[side] = pixels;
    Invalidate();
}

int TChart::GetMarginMin(int side) const {
    return side < 0 || side > 3 ? 0 : marginMin_[side];
}

void TChart::Invalidate() {
    if (canvas_) return;  // changes made while drawing are part of this drawing
    dirty_ = true;
    if (autoRepaint_) update();
}

// One active series that draws on axes is enough to show them. With no active series they are
// shown too, so an empty chart still has its axes; they disappear only when AxisVisible is off or
// when active series exist and none of them uses axes.
bool TChart::AxesShown() const {
    if (!AxisVisible) return false;
    bool anyActive = false;
    for (const auto& s : series_) {
        if (!s->Active()) continue;
        if (s->DrawsOnAxes()) return true;
        anyActive = true;
    }
    return !anyActive;
}

// The start and end positions choose the stretch of the side the axis covers, and PositionPercent
// moves its line inwards from its own side. With a plot 200 high and 25 percent, the offset is 50:
// a bottom axis lies at Bottom - 50, a top axis at Top + 50.
void TChart::PlaceAxis(TChartAxis& axis, const TRect& rc) const {
    const int w = rc.Right - rc.Left, h = rc.Bottom - rc.Top;
    if (axis.Horizontal()) {
        const TPixelBand b = AxisBand(rc.Left, rc.Right, axis.StartPosition(), axis.EndPosition());
        const int off = RoundPixel(h * axis.PositionPercent() / 100);
        axis.SetPositions(b.Start, b.End, axis.OtherSide() ? rc.Top + off : rc.Bottom - off);
    } else {
        const TPixelBand b = AxisBand(rc.Top, rc.Bottom, axis.StartPosition(), axis.EndPosition());
        const int off = RoundPixel(w * axis.PositionPercent() / 100);
        axis.SetPositions(b.Start, b.End, axis.OtherSide() ? rc.Right - off : rc.Left + off);
    }
}

// Shrinks the rectangle by the margins, then by the room of the axes, then to the minimum margins.
// Right and Bottom name the last pixel of the plot, hence the - 1: a drawing rectangle from 0 to
// 400 with margins of 3 gives Left = 3 and Right = 396.
void TChart::Layout(TCanvas& canvas, const TRect& rect) {
    TRect rc{rect.Left + MarginLeft, rect.Top + MarginTop, rect.Right - 1 - MarginRight,
             rect.Bottom - 1 - MarginBottom};
    const auto sane = [](TRect& r) {
        if (r.Right < r.Left) r.Right = r.Left;
        if (r.Bottom < r.Top) r.Bottom = r.Top;
    };
    sane(rc);
    if (AxesShown()) {
        const auto takesRoom = [&](const TChartAxis& a) {
            return a.Visible() && (!a.IsCustom() || a.InflateChartRect);
        };
        // Horizontal axes first: their room (label height) hardly depends on their length;
        // the vertical axes then measure their labels at their final length.
        for (const bool horizontal : {true, false}) {
            int before = 0, after = 0;  // room left/top and right/bottom
            for (auto& a : axes_) {
                if (a->Horizontal() != horizontal || !takesRoom(*a)) continue;
                PlaceAxis(*a, rc);
                a->CalcTicks(canvas);
                // Top and left come first; axes on one side share their room (their bands
                // stand apart along the side).
                int& side = a->OtherSide() == horizontal ? before : after;
                side = std::max(side, a->CalcRoom(canvas));
            }
            if (horizontal) {
                rc.Top += before;
                rc.Bottom -= after;
            } else {
                rc.Left += before;
                rc.Right -= after;
            }
            sane(rc);
        }
    }
    // Minimum margins, measured inside the border (the pack draws neither border nor
    // bevel, so the border is 0).
    const int border = 0;
    // Only a plot edge that is too close moves, so axis room already wide enough adds nothing.
    // With a minimum of 50 and a drawing rectangle from 0 to 400, a left edge at 40 moves to 50
    // and a right edge at 380 moves to 400 - 1 - 50 = 349.
    if (marginMin_[0] > 0 && rc.Left - rect.Left - border < marginMin_[0]) {
        rc.Left = rect.Left + border + marginMin_[0];
    }
    if (marginMin_[1] > 0 && rc.Top - rect.Top - border < marginMin_[1]) {
        rc.Top = rect.Top + border + marginMin_[1];
    }
    if (marginMin_[2] > 0 && rect.Right - 1 - rc.Right - border < marginMin_[2]) {
        rc.Right = rect.Right - 1 - border - marginMin_[2];
    }
    if (marginMin_[3] > 0 && rect.Bottom - 1 - rc.Bottom - border < marginMin_[3]) {
        rc.Bottom = rect.Bottom - 1 - border - marginMin_[3];
    }
    sane(rc);
    chartRect_ = rc;
    // Each axis is placed and measured again, because the first pass worked with rectangles that
    // shrank later: the horizontal axes were measured before the vertical ones took their width.
    // Axes that take no room get their positions and ticks here as well.
    for (auto& a : axes_) {
        PlaceAxis(*a, rc);
        a->CalcTicks(canvas);
        a->CalcRoom(canvas);
    }
}

void TChart::DrawBackground(TCanvas& canvas) {
    const TRect& r = chartRect_;
    if (BackColor != clNone) {
        canvas.Brush = {BackColor, bsSolid};
        // chartRect_ includes its last row and column while FillRect stops before Right and
        // Bottom, so 1 is added to each.
        canvas.FillRect({r.Left, r.Top, r.Right + 1, r.Bottom + 1});
    }
    if (OnBeforeDrawAxes) {
        TClipKeeper hook(canvas);
        OnBeforeDrawAxes(*this, canvas);
    }
    if (AxesShown()) {
        for (TChartAxis* a : drawOrder_) a->DrawGrids(canvas);
    }
    if (Frame.Drawn() && AxesShown()) {
        canvas.Pen = Frame.ToPen();
        // With a filled brush the frame's rectangle would paint over the grids just drawn.
        canvas.Brush.Style = bsClear;
        canvas.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
    }
}

void TChart::DrawAllSeries(TCanvas& canvas) {
    if (OnBeforeDrawSeries) {
        TClipKeeper hook(canvas);
        OnBeforeDrawSeries(*this, canvas);
    }
    // The clip is taken once, before the loop. A series that narrows the plot through SetChartRect
    // while drawing does not change the clip of the series after it.
    const TRect plot{chartRect_.Left, chartRect_.Top, chartRect_.Right + 1, chartRect_.Bottom + 1};
    TClipKeeper keep(canvas);
    canvas.IntersectClipRect(plot);
    for (auto& s : series_) {
        if (!s->Active()) continue;
        s->CalcFirstLastVisibleIndex();
        if (s->OnBeforeDrawValues) {
            TClipKeeper hook(canvas);  // a hook that clips elsewhere clips only itself
            s->OnBeforeDrawValues(*s, canvas);
        }
        // Set again for each series, since the hook or the series before it may have left another
        // brush on the canvas.
        canvas.Brush.Style = bsClear;
        s->DrawValues(canvas);
    }
}

void TChart::DrawAxes(TCanvas& canvas) {
    if (!AxesShown()) return;
    for (TChartAxis* a : drawOrder_) a->Draw(canvas);
}

void TChart::Draw(TCanvas& canvas, const TRect& rect) {
    if (canvas_) return;  // never nested
    canvas_ = &canvas;
    // Cleared also when a hook throws, so the chart draws again next time.
    struct TDrawing {
        TCanvas*& c;
        ~TDrawing() { c = nullptr; }
    } drawing{canvas_};
    bounds_ = rect;
    {
        TClipKeeper keep(canvas);
        canvas.IntersectClipRect(rect);
        if (OnBeforeDrawChart) {
            TClipKeeper hook(canvas);
            OnBeforeDrawChart(*this, canvas);
        }
        canvas.TextAlign = TA_LEFT | TA_TOP;
        // Ranges come before the layout, because tick labels depend on them and the room of an
        // axis depends on its labels. They come after OnBeforeDrawChart, so values changed in that
        // hook still count.
        for (auto& a : axes_) a->AdjustMinMax();
        Layout(canvas, rect);
        if (color_ != clNone) {
            canvas.Brush = {color_, bsSolid};
            if (BackColor != clNone && BackColor != color_) {
                // Around the plot only: the plot gets its own colour next.
                const TRect& p = chartRect_;
                // Four strips surround the plot: above and below at full width, then left and
                // right between them. No pixel is filled twice, and the plot is left to
                // DrawBackground.
                canvas.FillRect({rect.Left, rect.Top, rect.Right, p.Top});
                canvas.FillRect({rect.Left, p.Bottom + 1, rect.Right, rect.Bottom});
                canvas.FillRect({rect.Left, p.Top, p.Left, p.Bottom + 1});
                canvas.FillRect({p.Right + 1, p.Top, rect.Right, p.Bottom + 1});
            } else {
                canvas.FillRect(rect);
            }
        }
        DrawBackground(canvas);
        DrawAllSeries(canvas);
        DrawAxes(canvas);
        if (OnAfterDraw) OnAfterDraw(*this, canvas);
    }
    // Summaries the picture went without are built now, on the summary thread.
    TSummaryBuild::StartQueued();
}

void TChart::DrawToCanvas(TCanvas& canvas, const TRect& rect) {
    if (canvas_) return;  // never nested: the image may be the canvas being drawn on
    struct TRestore {
        // The destructor puts the settings back even when Draw throws. dirty_ stays set, so the
        // window's image is made anew afterwards.
        TChart& c;
        bool buffered;
        ~TRestore() {
            c.BufferedDisplay = buffered;
            c.exporting_ = false;
        }
    } restore{*this, BufferedDisplay};
    BufferedDisplay = false;
    // The images are made again at the next showing, at the window's size.
    image_ = TBitmap();
    overlay_.reset();
    dirty_ = true;
    exporting_ = ExportWithoutBevel;
    Draw(canvas, rect);
}

void TChart::UpdateImage() {
    const int w = std::max(0, width()), h = std::max(0, height());
    if (!dirty_ && image_.Width() == w && image_.Height() == h) return;
    if (image_.Width() != w || image_.Height() != h) image_.SetSize(w, h);
    if (w > 0 && h > 0) {
        Draw(image_.Canvas(), {0, 0, w, h});
        image_.Canvas().Backend().Flush();
    }
    dirty_ = false;
    // Tells ComposeImage that its overlay copy is out of date. The new image holds no tools yet,
    // so toolsInImage_ is cleared with it.
    imageChanged_ = true;
    toolsInImage_ = false;
}

const TBitmap& TChart::ChartImage() {
    UpdateImage();
    return image_;
}

// ---- Tool layer ----

void TChart::SetToolList(std::unique_ptr<IChartToolList> list) {
    std::unique_ptr<IChartToolList> old = std::move(tools_);
    tools_ = std::move(list);
}

void TChart::SetOverlaySwitches(bool useOverlay, bool freeOverlay) {
    // Without an overlay the tools were painted into the chart image, which must then be
    // drawn clean before an overlay takes them; the other way the tools must be painted
    // into the image.
    if (useOverlay && !useOverlay_ && toolsInImage_) dirty_ = true;
    if (!useOverlay && useOverlay_) overlayDirty_ = true;
    useOverlay_ = useOverlay;
    freeOverlay_ = freeOverlay;
}

void TChart::SetTimers(TTimerService* timers) {
    if (toolTimer_) {
        // The running timer is stopped through the service that issued its id, so this must come
        // before timers_ changes. An id of 0 means no timer is running.
        Timers().Stop(toolTimer_);
        toolTimer_ = 0;
    }
    timers_ = timers;
}

// Returns the image to transfer and repaints the tools only if the chart image or the tool layer
// changed. With an overlay, the clean chart image is copied over the old tools first. Without one,
// the tools go straight into image_, which therefore has to be redrawn before they can be painted
// afresh. A second call with no change in between copies and paints nothing.
const TBitmap& TChart::ComposeImage() {
    shown_ = true;
    const bool imageDirty = imageChanged_;
    imageChanged_ = false;
    if (useOverlay_) {
        if (!overlay_) {
            overlay_ = std::make_unique<TBitmap>();
            overlayDirty_ = true;
        }
        const int w = image_.Width(), h = image_.Height();
        if (overlay_->Width() != w || overlay_->Height() != h || imageDirty) overlayDirty_ = true;
        if (overlay_->Width() != w || overlay_->Height() != h) overlay_->SetSize(w, h);
        if (overlayDirty_ && w > 0 && h > 0) {
            // One copy of the unchanged chart image (both are 32-bit images of one size).
            overlay_->Canvas().Backend().Flush();
            const TBitmap& image = image_;
            // With equal line lengths the whole image goes in one block; otherwise each row is
            // copied alone, w pixels of 4 bytes, leaving any padding out.
            if (overlay_->BytesPerLine() == image.BytesPerLine()) {
                std::memcpy(overlay_->ScanLine(0), image.ScanLine(0),
                            static_cast<std::size_t>(image.BytesPerLine()) * h);
            } else {
                for (int y = 0; y < h; ++y)
                    std::memcpy(overlay_->ScanLine(y), image.ScanLine(y),
                                static_cast<std::size_t>(w) * 4);
            }
            if (tools_) {
                tools_->Draw(*this, overlay_->Canvas());
                overlay_->Canvas().Backend().Flush();
            }
        }
        overlayDirty_ = false;
        return *overlay_;
    }
    if (freeOverlay_) overlay_.reset();
    if ((imageDirty || overlayDirty_) && tools_ && !image_.Empty()) {
        tools_->Draw(*this, image_.Canvas());
        image_.Canvas().Backend().Flush();
        toolsInImage_ = true;
    }
    overlayDirty_ = false;
    return image_;
}

const TBitmap& TChart::ShownImage() const {
    // Composes nothing: it hands back what the last ComposeImage left, or the chart image while no
    // overlay has been made.
    return useOverlay_ && overlay_ ? *overlay_ : image_;
}

void TChart::ShowImage(TCanvas& target) {
    target.Draw(0, 0, ComposeImage());
}

void TChart::RepaintToolLayer(bool full) {
    // A request a tool makes while the chart is painting is dropped, which also keeps this method
    // from calling itself through the tools' Draw.
    if (painting_ || destroying_) return;
    painting_ = true;
    struct TReset {
        bool& b;
        ~TReset() { b = false; }
    } reset{painting_};
    if (full) {
        overlayDirty_ = true;
        // Without an overlay the tools live in the chart image: the chart is drawn again.
        if (!useOverlay_) dirty_ = true;
    }
    // Before the first showing the flags set above are enough, as the first paint event acts on
    // them.
    if (!shown_) return;
    // The tool layer is made now; the window takes it at its next paint event.
    if (BufferedDisplay) {
        UpdateImage();
        ComposeImage();
    }
    update();
}

void TChart::StartToolTimer(int ms) {
    if (destroying_) return;
    // A new request replaces the pending one: asking for 50 ms and, 30 ms later, for 50 ms again
    // gives a single repaint 80 ms after the first request.
    if (toolTimer_) Timers().Stop(toolTimer_);
    toolTimer_ = Timers().Start(ms, [this] {
        // Stopped at its first tick: one repaint per request.
        Timers().Stop(toolTimer_);
        toolTimer_ = 0;
        if (tools_) tools_->RequestRepaint();
    });
}

void TChart::SetTransientImage(std::shared_ptr<const TBitmap> image) {
    transient_ = std::move(image);
    // Neither dirty_ nor overlayDirty_ is touched, so setting or clearing the transient image
    // costs a window refresh and no chart drawing.
    update();
}

void TChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas target(painter);
    if (transient_) {
        target.Draw(0, 0, *transient_);
        return;
    }
    // The former value is kept because a paint may arrive while RepaintToolLayer has painting_
    // set; clearing the flag here would lift that guard too early.
    const bool nested = painting_;
    painting_ = true;
    if (BufferedDisplay) {
        UpdateImage();
        ShowImage(target);
    } else {
        // Without buffering the chart and then the tools are drawn straight onto the window at
        // each paint event, and the flags are cleared by hand because UpdateImage and ComposeImage
        // do not run.
        Draw(target, {0, 0, width(), height()});
        dirty_ = false;
        shown_ = true;
        overlayDirty_ = false;
        if (tools_) tools_->Draw(*this, target);
    }
    painting_ = nested;
}

void TChart::resizeEvent(QResizeEvent* event) {
    // Only the mark is needed, without Invalidate: Qt sends a paint event after a resize by
    // itself, also when AutoRepaint is off.
    dirty_ = true;
    QWidget::resizeEvent(event);
}

}  // namespace vx
