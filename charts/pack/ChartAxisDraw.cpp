// Drawing of an axis: line, ticks, labels (several lines, the last-chance label event),
// title and the grid-increment indicators under a horizontal axis.
#include <algorithm>
#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"

namespace vx {

namespace {

// Calls fn(line) for each '\n'-separated line of text (a '\r' before it is dropped).
template <class F>
void ForEachLine(std::string_view text, F&& fn) {
    // Text without '\n', even empty text, still gives one call, and text ending in '\n' gives a
    // last empty line, so a label takes up at least one row.
    for (;;) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(line);
        if (nl == std::string_view::npos) return;
        text.remove_prefix(nl + 1);
    }
}

}  // namespace

// Size of the unrotated block: cx is the widest line, cy the line count times the height of "0",
// so rows are equally high whatever their glyphs. "12\nMay" gives two rows.
TSize TChartAxis::LabelExtent(TCanvas& canvas, std::string_view text) {
    const int lineHeight = canvas.TextHeight("0");
    int w = 0, lines = 0;
    ForEachLine(text, [&](std::string_view line) {
        w = std::max(w, canvas.TextWidth(line));
        ++lines;
    });
    return {w, lines * lineHeight};
}

// Centres the block on pos along the axis and puts its near edge at posLabels_. The result is
// false when the event handler suppresses the label. text is a copy, so a handler's changes don't
// reach tickTexts_.
bool TChartAxis::DrawLabel(TCanvas& canvas, int pos, std::string text) const {
    const int angle = NormalAngle(LabelsAngle);
    TSize ext = LabelExtent(canvas, text);
    const int w = ext.cx, h = ext.cy;
    int x = 0, y = 0;
    canvas.TextAlign = TA_LEFT | TA_TOP;
    // Reference points of the text cell turned by the angle (see DrawRotatedText): at 90
    // degrees the cell covers x..x+h, y-w..y; at 180 x-w..x, y-h..y; at 270 x-h..x, y..y+w.
    const int pl = posLabels_;
    if (horizontal_) {
        const bool top = otherSide_;
        switch (angle) {
            case 90:
                x = pos - h / 2;
                // At 90 degrees y is the cell's bottom. Below the axis, w = 40 and pl = 300 give y
                // = 340 and a cell from 300 to 340; above it y = 300 gives 260 to 300.
                y = top ? pl : pl + w;
                break;
            case 180:
                x = pos + w / 2;
                y = top ? pl : pl + h;
                break;
            case 270:
                x = pos + h / 2;
                y = top ? pl - w : pl;
                break;
            default:
                x = pos - w / 2;
                y = top ? pl - h : pl;
                break;
        }
    } else {
        const bool right = otherSide_;
        switch (angle) {
            case 90:
                x = right ? pl : pl - h;
                y = pos + w / 2;
                break;
            case 180:
                x = right ? pl + w : pl;
                y = pos + h / 2;
                break;
            case 270:
                x = right ? pl + h : pl;
                y = pos - w / 2;
                break;
            default:
                x = right ? pl : pl - w;
                y = pos - h / 2;
                break;
        }
    }
    if (OnDrawLabel) {
        int z = 0;
        bool draw = true;
        const std::string before = text;
        OnDrawLabel(const_cast<TChartAxis&>(*this), x, y, z, text, draw);
        if (!draw) return false;
        // A changed text is measured again only for centring its lines; x and y stay as the
        // handler left them and aren't worked out again from the new size.
        if (text != before) ext = LabelExtent(canvas, text);
    }
    // Lines centred in the block, stacked across the text direction.
    const int lineHeight = canvas.TextHeight("0");
    int i = 0;
    ForEachLine(text, [&](std::string_view line) {
        // A 40-pixel line in a 60-pixel block gets an inset of 10. Inset runs along the text and
        // across runs from row to row, so each angle maps them to different axes and signs; at 90
        // degrees text runs upwards and the inset is taken off y.
        const int inset = (ext.cx - canvas.TextWidth(line)) / 2;
        const int across = i++ * lineHeight;
        switch (angle) {
            case 90:
                canvas.TextOut(x + across, y - inset, line);
                break;
            case 180:
                canvas.TextOut(x - inset, y - across, line);
                break;
            case 270:
                canvas.TextOut(x - across, y + inset, line);
                break;
            default:
                canvas.TextOut(x + inset, y + across, line);
                break;
        }
    });
    return true;
}

// Turns the title like a label, but posTitle_ is the strip's left or top edge on either side of
// the chart, so otherSide_ plays no part here.
void TChartAxis::DrawTitle(TCanvas& canvas) const {
    if (!titleRoom_) return;
    canvas.Font = Title.Font;
    // Orientation is in tenths of a degree: 90 becomes 900.
    canvas.Font.Orientation = NormalAngle(Title.Angle) * 10;
    canvas.TextAlign = TA_LEFT | TA_TOP;
    const TSize ext = canvas.TextExtent(Title.Caption);
    const int w = ext.cx, h = ext.cy;
    const int mid = (iStart_ + iEnd_) / 2;
    const int angle = NormalAngle(Title.Angle);
    const int p = posTitle_;  // the title strip's left or top edge
    int x = 0, y = 0;
    if (horizontal_) {
        switch (angle) {
            case 90:
                x = mid - h / 2;
                y = p + w;
                break;
            case 180:
                x = mid + w / 2;
                y = p + h;
                break;
            case 270:
                x = mid + h / 2;
                y = p;
                break;
            default:
                x = mid - w / 2;
                y = p;
                break;
        }
    } else {
        switch (angle) {
            case 90:
                x = p;
                y = mid + w / 2;
                break;
            case 180:
                x = p + w;
                y = mid + h / 2;
                break;
            case 270:
                x = p + h;
                y = mid - w / 2;
                break;
            default:
                x = p;
                y = mid - h / 2;
                break;
        }
    }
    canvas.TextOut(x, y, Title.Caption);
}

// A logarithmic scale has no one grid step to show.
bool TChartAxis::ShowsGridInc() const {
    // A static grid shows the indicator even with the grid pen off; otherwise both the pen and the
    // visibility flag must be on.
    return horizontal_ && !IsLogarithmic() && (gridStatic_ || (Grid.Drawn() && gridIncVisible_));
}

bool TChartAxis::ShowsMinorGridInc() const {
    return horizontal_ && !IsLogarithmic() && MinorGrid.Drawn() &&
           (gridStatic_ || minorGridIncVisible_);
}

// Draw and DrawGridIncs both ask this, and their answers must agree: one leaves out end labels,
// the other moves the indicators into the gap. It sets canvas.Font, so callers must set font and
// orientation afterwards.
bool TChartAxis::IndicatorsInLabelRow(TCanvas& canvas) const {
    if (!Labels || gridStatic_ || !chart_ || !(ShowsGridInc() || ShowsMinorGridInc())) {
        return false;
    }
    canvas.Font = LabelsFont;
    const int h = canvas.TextHeight("0");
    // Too little room below the labels for a row of their own.
    const TRect b = chart_->ChartBounds();
    const int room = otherSide_ ? posLabels_ - b.Top : b.Bottom - posLabels_;
    // With h = 14, a room of 27 pixels shares the row and 28 doesn't.
    return room < 2 * h;
}

void TChartAxis::DrawGridIncs(TCanvas& canvas) const {
    const bool major = ShowsGridInc() && labelStep_ > 0;
    const bool minor = ShowsMinorGridInc() && labelStep_ > 0;
    if (!major && !minor) return;
    const bool inLabelRow = IndicatorsInLabelRow(canvas);
    canvas.Font = LabelsFont;
    canvas.Font.Orientation = 0;
    canvas.TextAlign = TA_LEFT | TA_TOP;
    canvas.Brush.Style = bsClear;
    const int h = canvas.TextHeight("0");
    const bool labelsShown = Labels && !gridStatic_ && !inLabelRow;
    // The indicators' row starts at posLabels_ and moves one line outwards when labels occupy that
    // place. With posLabels_ = 300 and h = 14, top is 314 below the axis and 272 above it.
    int top = otherSide_ ? posLabels_ - h : posLabels_;
    if (labelsShown) top += otherSide_ ? -h : h;
    const double range = std::fabs(max_ - min_);
    // Pixels per axis unit; an empty range gives 0 instead of a division by zero.
    const double perUnit = range > 0 ? std::abs(IAxisSize()) / range : 0;
    // With a static grid the minor indicator ends at the rightmost grid line.
    int end = iEnd_;
    if (gridStatic_ && !ticks_.empty()) {
        // Searched by position, so the order of ticks_ doesn't matter.
        end = std::max_element(ticks_.begin(), ticks_.end(), [](const auto& a, const auto& b) {
                  return a.Pos < b.Pos;
              })->Pos;
    }
    // Draws a bar as long as one step, with its text. A step of 10 on a 500-pixel axis spanning
    // 100 units gives 50 pixels. The rectangle kept for the indicator covers the text, not the
    // bar.
    const auto one = [&](double value, TColor color, bool atStart, TRect& rect) {
        std::string text;
        if (OnGetGridInc) {
            OnGetGridInc(const_cast<TChartAxis&>(*this), value, text);
        } else {
            text = LabelText(value);
        }
        const int length = RoundPixel(value * perUnit);
        const int w = canvas.TextWidth(text);
        const int a = atStart ? iStart_ : end - length;
        const int b = a + length;
        const int textX = atStart ? iStart_ : end - w;
        canvas.Font.Color = color;
        canvas.TextOut(textX, top, text);
        rect = {textX, top, textX + w, top + h};
        canvas.Pen = TPen{color, 1, psSolid, pmCopy};
        canvas.MoveTo(a, top);
        // LineTo leaves out its end pixel, hence b + 1.
        canvas.LineTo(b + 1, top);
        for (const int x : {a, b}) {
            canvas.MoveTo(x, top - 1);
            canvas.LineTo(x, top + 2);
        }
    };
    if (major) one(labelStep_, gridIncColor_, true, gridIncRect_);
    // Four minor lines cut a step of 10 into five parts of 2.
    if (minor) one(labelStep_ / (minorCount_ + 1), minorGridIncColor_, false, minorGridIncRect_);
}

void TChartAxis::Draw(TCanvas& canvas) const {
    // Cleared before the visibility test, so a hidden axis keeps no indicator rectangles from an
    // earlier drawing.
    gridIncRect_ = {};
    minorGridIncRect_ = {};
    if (!visible_) return;
    // +1 for bottom and right axes, -1 for top and left ones.
    const int sign = horizontal_ == otherSide_ ? -1 : 1;  // outward
    const int lineRoom = AxisPen.Drawn() ? AxisPen.Width : 0;
    // The line, both end pixels included.
    if (horizontal_) {
        DrawChartLine(canvas, AxisPen, iStart_, posAxis_, iEnd_ + 1, posAxis_);
    } else {
        DrawChartLine(canvas, AxisPen, posAxis_, iStart_, posAxis_, iEnd_ + 1);
    }
    const auto tick = [&](const TChartPen& pen, int pos, int from, int length) {
        if (!pen.Drawn() || length == 0) return;
        const int a = posAxis_ + from, b = a + length;
        if (horizontal_) {
            DrawChartLine(canvas, pen, pos, a, pos, b);
        } else {
            DrawChartLine(canvas, pen, a, pos, b, pos);
        }
    };
    // Outer ticks start beyond the line's width: a bottom axis with a 2-pixel line starts them at
    // posAxis_ + 2.
    const int outFrom = sign * lineRoom;
    for (const TAxisTick& t : minorTicks_) tick(MinorTicks, t.Pos, outFrom, sign * MinorTickLength);
    for (std::size_t i = 0; i < ticks_.size(); ++i) {
        // The static grid has no labels but all its ticks.
        if (TickOnLabelsOnly && !gridStatic_ && tickTexts_[i].empty()) continue;
        tick(Ticks, ticks_[i].Pos, outFrom, sign * TickLength);
        tick(TicksInner, ticks_[i].Pos, -sign, -sign * TickInnerLength);
    }
    if (Labels && !gridStatic_) {
        // Indicators sharing the label row take the place of the end labels.
        double dropLow = NAN, dropHigh = NAN;
        if (labelStep_ > 0 && IndicatorsInLabelRow(canvas)) {
            if (ShowsGridInc()) dropLow = std::min(min_, max_);
            if (ShowsMinorGridInc()) dropHigh = std::max(min_, max_);
        }
        // Must follow IndicatorsInLabelRow, which replaces the font and with it the orientation.
        canvas.Font = LabelsFont;
        canvas.Font.Orientation = NormalAngle(LabelsAngle) * 10;
        canvas.Brush.Style = bsClear;
        for (std::size_t i = 0; i < ticks_.size(); ++i) {
            if (tickTexts_[i].empty()) continue;
            const double v = ticks_[i].Value;
            // A billionth of a step absorbs rounding in the tick values, so the end tick is still
            // recognised.
            const double tol = labelStep_ * 1e-9;
            if (std::fabs(v - dropLow) <= tol || std::fabs(v - dropHigh) <= tol) continue;
            DrawLabel(canvas, ticks_[i].Pos, tickTexts_[i]);
        }
        canvas.Font.Orientation = 0;
    }
    DrawGridIncs(canvas);
    // Needed for the title even when no labels or indicators were drawn and the brush was left as
    // it came.
    canvas.Brush.Style = bsClear;
    DrawTitle(canvas);
    canvas.Font.Orientation = 0;
    canvas.TextAlign = TA_LEFT | TA_TOP;
}

}  // namespace vx
