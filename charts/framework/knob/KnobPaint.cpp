// The three layers of the knob's picture and the paint that shows them.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "charts/framework/knob/Knob.h"
#include "charts/framework/knob/KnobLayout.h"
#include "charts/framework/knob/KnobSeries.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/TextMetrics.h"

namespace vx {

using knob::DegToRad;
using knob::Nint;
using knob::Trunc;

namespace {

// Text height of a font: the character height without the internal leading.
double TextHeightOf(const TFont& font) {
    const TFontMetrics m = DefaultTextMetrics().Metrics(font);
    double H = m.Height - m.InternalLeading;
    // Fonts whose leading takes up the whole height fall back to 80 percent of it, so 20 gives 16.
    if (H <= 0) H = 0.8 * m.Height;
    // A font without height is taken as one pixel high, so the label room stays finite.
    return std::max(H, 1.0);
}

// Ends the canvas's painting on the bitmap, so that its pixels may be shared or written
// directly.
TBitmap& EndPainting(TBitmap& bitmap) {
    bitmap.Image();
    return bitmap;
}

// Rounds before clamping, so the result fits a byte even when the shade runs slightly past an end
// colour.
std::uint8_t Channel(double v) {
    return static_cast<std::uint8_t>(std::clamp(Nint(v), 0, 255));
}

}  // namespace

void TKnob::RebuildLayers() {
    // A handler called from a rebuild may change the knob again: the running rebuild goes
    // round once more for it instead of starting over inside itself.
    if (rebuilding_) return;
    // Reset by a destructor, so an exception from a handler cannot leave the knob refusing every
    // later rebuild.
    rebuilding_ = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{rebuilding_};
    // Each build marks the layer above it stale, so one stale layer pulls along those above it
    // within the same pass. Three passes bound the work when handlers keep changing the knob; what
    // is still stale then waits for the next call.
    for (int pass = 0; pass < 3 && (bgStale_ || ticksStale_ || cursorStale_); ++pass) {
        if (bgStale_) BuildBackground();
        if (ticksStale_) BuildTicks();
        if (cursorStale_) BuildCursor();
    }
    // A rebuild may have generated the series or re-selected the item.
    Hint();
}

// The cursor layer starts as a copy of the ticks, which start as a copy of the background, so
// drawing this one image shows everything.
void TKnob::paintEvent(QPaintEvent*) {
    RebuildLayers();
    QPainter painter(this);
    if (!cursor_.Empty()) painter.drawImage(0, 0, cursor_.Image());
}

// ---- Background: fill, ring gradient, inner disc, focus frame ----

void TKnob::BuildBackground() {
    bgStale_ = false;
    ticksStale_ = true;
    // New geometry makes an automatic series be generated again, while an explicit one keeps its
    // items and only has its labels placed anew. This comes before the check for an empty bitmap,
    // so a control without a size still records the work.
    if (geometryChanged_) {
        seriesPending_ = automatic_;
        labelsNeedPlacing_ = !automatic_;
        geometryChanged_ = false;
    }
    EndPainting(bg_).SetSize(width(), height());
    if (bg_.Empty()) return;
    bg_.Fill(bgColor_);

    // The ring shades from the start colour at its upper left to the end colour at its lower
    // right: t is the distance from the ring's tangent at the lower right.
    const double R = bcDiameter_ / 2.0;
    const double r = tcDiameter_ / 2.0;
    const int D = bcDiameter_;
    // On the line x + y = c0 the ring touches its tangent at the lower right; dividing the
    // difference by the root of 2 turns it into a distance from 0 to D.
    const double c0 = centerX_ + centerY_ + std::sqrt(2.0) * R;
    const TColor S = ColorToRGB(bcStartColor_);
    const TColor E = ColorToRGB(bcEndColor_);
    const TBGR disc = ColorToBGR(tcColor_);
    const int y0 = centerY_ - D / 2;
    const int x0 = centerX_ - D / 2;
    // Pixels are written straight into the scan lines, so the ring's square has to be cut to the
    // bitmap on all four sides.
    const int yEnd = std::min(y0 + D, bg_.Height() - 1);
    const int xEnd = std::min(x0 + D, bg_.Width() - 1);
    for (int y = std::max(y0, 0); y <= yEnd; ++y) {
        std::uint8_t* line = bg_.ScanLine(y);
        for (int x = std::max(x0, 0); x <= xEnd; ++x) {
            const double d = std::hypot(x - centerX_, y - centerY_);
            std::uint8_t* px = line + 4 * static_cast<std::ptrdiff_t>(x);
            if (d <= r) {
                px[0] = disc.B;
                px[1] = disc.G;
                px[2] = disc.R;
            } else if (d <= R) {
                const double t = std::fabs(x + y - c0) / std::sqrt(2.0);
                const auto shade = [&](std::uint8_t s, std::uint8_t e) {
                    // t = 0 gives the end colour and t = D the start colour. With channels 235 and
                    // 132 and D = 40, the diagonal through the centre has t = 20 and 132 + 51.5 =
                    // 183.5. The channels are subtracted as int, so the difference may be
                    // negative.
                    return Channel(e - t * (e - s) / D);
                };
                px[0] = shade(GetBValue(S), GetBValue(E));
                px[1] = shade(GetGValue(S), GetGValue(E));
                px[2] = shade(GetRValue(S), GetRValue(E));
            }
        }
    }

    // The frame is part of the background layer, so a change of focus shows only once this layer
    // is rebuilt.
    if (showFocusRect_ && hasFocus()) {
        TCanvas& c = bg_.Canvas();
        c.Pen = TPen{ContrastGrey(bgColor_, 128, 80, 96), 1, psDot};
        // Without a clear brush the rectangle would be filled over the ring.
        c.Brush.Style = bsClear;
        c.Rectangle(1, 1, width() - 1, height() - 1);
    }
}

// ---- Ticks and labels ----

void TKnob::GenerateSeries(double textHeight) {
    series_.clear();
    // The old index refers to discarded items; the selection is found again from the stored value,
    // which is left alone here.
    itemIndex_ = -1;
    TKnobSeriesParams p;
    p.ValueDown = valueDown_;
    p.ValueUp = valueUp_;
    p.Step = seriesStep_;
    p.Clip = valueClip_;
    p.StartAngle = startAngle_;
    p.EndAngle = endAngle_;
    p.BCDiameter = bcDiameter_;
    p.TicksSpace = ticksSpace_;
    p.TicksLength = ticksLength_;
    p.CenterX = centerX_;
    p.CenterY = centerY_;
    p.TextHeight = textHeight;
    p.Format = TextFormat();
    p.LabelsFont = labelsFont_;
    p.Metrics = &DefaultTextMetrics();
    series_ = std::move(GenerateKnobSeries(p).Items);
}

void TKnob::PlaceLabels(double textHeight, std::span<const TPoint> outer,
                        std::span<const double> ro) {
    const TTextMetrics& metrics = DefaultTextMetrics();
    const double hh = textHeight / 2;
    if (automatic_) {
        std::vector<TKnobLabel> labels;
        // Maps each label back to its item: with majors at 0, 5 and 10, the second place belongs
        // to item 5.
        std::vector<std::size_t> items;
        for (std::size_t i = 0; i < series_.size(); ++i) {
            const TSeriesValue& item = series_[i];
            if (!item.Major) continue;
            labels.push_back({item.Angle, outer[i].X, outer[i].Y, ro[i],
                              metrics.TextWidth(labelsFont_, item.Text)});
            items.push_back(i);
        }
        const TKnobLabelFrame frame{centerX_, centerY_, textHeight, bcDiameter_, height()};
        const std::vector<TPoint> places = LayoutKnobLabels(frame, labels);
        for (std::size_t k = 0; k < items.size(); ++k) {
            series_[items[k]].LabelX = places[k].X;
            series_[items[k]].LabelY = places[k].Y;
        }
    } else {
        // An explicit series: each label beyond its tick, moved by its own offsets.
        const double Rt = bcDiameter_ / 2.0 + ticksSpace_;
        for (TSeriesValue& item : series_) {
            if (!item.Major) continue;
            const double hw = metrics.TextWidth(labelsFont_, item.Text) / 2.0;
            // Half the label's larger side keeps it clear of the tick at any angle. With Rt = 21,
            // ticks of 5, half width 10 and half height 6, the centre lies at radius 37.
            const double rho = std::max(hh, hw) + ticksLength_ + Rt + 1;
            const double a = item.Angle;
            item.LabelX = Nint(centerX_ - Nint(std::sin(a) * rho) - hw + item.OffsetX + 0.001);
            item.LabelY = Nint(centerY_ + Nint(std::cos(a) * rho) - hh + item.OffsetY + 0.001);
        }
    }
    // Later rebuilds, for a new colour say, reuse the stored places until the series or the
    // geometry changes.
    labelsNeedPlacing_ = false;
}

void TKnob::BuildTicks() {
    ticksStale_ = false;
    cursorStale_ = true;
    ticks_ = EndPainting(bg_);
    const double H = TextHeightOf(labelsFont_);
    const double Rt = bcDiameter_ / 2.0 + ticksSpace_;
    // Generation has to precede everything below, which works on the items' count, angles and
    // limits. The pending mark is cleared first, so that one set again meanwhile is not lost.
    if (automatic_ && seriesPending_) {
        seriesPending_ = false;
        GenerateSeries(H);
        reselectPending_ = true;
        if (Count() > 0) {
            labelsNeedPlacing_ = true;
            hintsStale_ = true;
        }
    }

    const int count = Count();
    // The items share the arc evenly, both ends included: 14 items from 50 to 310 degrees stand 20
    // degrees apart. A single item sits at the start angle, and the test avoids dividing by zero.
    const double delta = count > 1 ? DegToRad((endAngle_ - startAngle_) / (count - 1)) : 0;
    double a = DegToRad(startAngle_);
    range_ = EnabledRange(series_, enableMin_, enableMax_);
    // These run parallel to the series and are indexed by item below, so they are valid only while
    // the count stays the same.
    std::vector<TPoint> inner, outer;
    std::vector<double> ro;
    bool majors = false;
    for (TSeriesValue& item : series_) {
        const double s = std::sin(a);
        const double c = std::cos(a);
        inner.push_back({centerX_ - Trunc(s * Rt), centerY_ + Trunc(c * Rt)});
        ro.push_back(Rt + (item.Major ? ticksLength_ : ticksMinorLength_));
        outer.push_back({centerX_ - Nint(s * ro.back()), centerY_ + Nint(c * ro.back())});
        // Label placement and the cursor read the angle from the item, so it must be stored before
        // either runs.
        item.Angle = a;
        majors = majors || item.Major;
        a += delta;
    }

    // Selecting comes before drawing because its handler may change the knob. A full re-selection
    // makes the separate snap to changed limits unnecessary.
    if (reselectPending_)
        Reselect();
    else if (limitsChanged_)
        Snap();
    limitsChanged_ = false;
    // A series-change handler that replaced the series has marked the ticks stale again.
    if (Count() != count) return;

    if (majors && labelsNeedPlacing_) PlaceLabels(H, outer, ro);

    // Checked only here, so that the series, the selection and the label places are brought up to
    // date even for a control without a size.
    if (ticks_.Empty()) return;
    TCanvas& canvas = ticks_.Canvas();
    canvas.Font = labelsFont_;
    canvas.Brush.Style = bsClear;
    for (int i = 0; i < count; ++i) {
        const TSeriesValue& item = series_[static_cast<std::size_t>(i)];
        const bool disabled = !range_.Enabled(i);
        // The canvas keeps its font colour between items, so it is set for enabled ones as well.
        canvas.Font.Color = disabled ? ticksDisableColor_ : labelsFont_.Color;
        canvas.Pen = TPen{disabled     ? ticksDisableColor_
                          : item.Major ? ticksColor_
                                       : ticksMinorColor_};
        const auto k = static_cast<std::size_t>(i);
        canvas.MoveTo(inner[k].X, inner[k].Y);
        canvas.LineTo(outer[k].X, outer[k].Y);
        if (item.Major) canvas.TextOut(item.LabelX, item.LabelY, item.Text);
    }
}

// ---- Cursor and caption ----

void TKnob::BuildCursor() {
    // Reporting comes before the item is read, since a handler may select another one. The stale
    // mark is cleared afterwards, so a cursor mark set by the handler is taken up by this build.
    ReportValue();
    Hint();
    cursorStale_ = false;
    cursor_ = EndPainting(ticks_);
    // With nothing selected the layer shows just the ticks.
    if (cursor_.Empty() || itemIndex_ < 0 || itemIndex_ >= Count()) return;
    const TSeriesValue& item = series_[static_cast<std::size_t>(itemIndex_)];
    TCanvas& canvas = cursor_.Canvas();
    canvas.Font = captionFont_;
    TColor color = cursorColor_;
    if (!isEnabled()) {
        color = ticksDisableColor_;
        canvas.Font.Color = ticksDisableColor_;
    }
    canvas.Pen = TPen{color};
    canvas.Brush = TBrush{color, bsSolid};
    const double a = item.Angle;
    // Half the angle the cursor's base spans at its radius: width 5 at position 14 gives atan(5 /
    // 28), about 0.177 radians.
    const double half = std::atan2(static_cast<double>(cursorWidth_), 2.0 * cursorPosition_);
    const auto at = [&](double rho, double d) {
        return TPoint{Nint(centerX_ - std::sin(a + d) * rho),
                      Nint(centerY_ + std::cos(a + d) * rho)};
    };
    // Two base corners on the inner circle and a tip cursorHeight_ further out, pointing at the
    // selected tick.
    const TPoint triangle[] = {at(cursorPosition_, -half), at(cursorPosition_ + cursorHeight_, 0),
                               at(cursorPosition_, half)};
    canvas.Polygon(triangle);
    if (captionVisible_) {
        canvas.Brush.Style = bsClear;
        const TSize extent = canvas.TextExtent(item.Text);
        canvas.TextOut(centerX_ - extent.cx / 2, centerY_ - Nint(extent.cy / 2.0), item.Text);
    }
}

}  // namespace vx
