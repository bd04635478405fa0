/*
 * Keeps a flat list of marks and paints the visible ones over the chart. Draw maps each mark to
 * pixels through the caller's two functions, measures its label, lets LayoutDbgPoint place circle
 * and label, then paints them. Marks are drawn in the order they were added, so a later one covers
 * an earlier one.
 */
#include "oscilloscope/panel/DbgPoints.h"

#include <algorithm>

namespace vx {

std::optional<TDbgLayout> LayoutDbgPoint(int x, int y, const TRect& plot, bool hasLabel, int w,
                                         int h, std::uint8_t corner) {
    // Strict comparisons: with a plot from 0 to 100, x is accepted from 5 to 95.
    if (!(x - 4 > plot.Left && x + 4 < plot.Right && y - 4 > plot.Top && y + 4 < plot.Bottom))
        return std::nullopt;
    TDbgLayout l;
    l.Circle = {x - 4, y - 4, x + 5, y + 5};
    l.HasLabel = hasLabel;
    if (!hasLabel) return l;
    // The label turns to the other side of the point where it would leave the plot.
    std::uint8_t c = corner;
    // The sides are settled before top and bottom. With corner 0, x = 30, w = 40 and Left = 0, 30
    // - 40 falls outside, so c becomes 1 and the box starts at 39. A label that fits on neither
    // side ends up on the left, since the next test turns it back.
    if ((c == 0 || c == 3) && x - w < plot.Left) c = c == 0 ? 1 : 2;
    if ((c == 1 || c == 2) && plot.Right < x + w + 9) c = c == 1 ? 0 : 3;
    if ((c == 0 || c == 1) && y - h - 3 < plot.Top) c = c == 1 ? 2 : 3;
    if ((c == 2 || c == 3) && plot.Bottom < y + h + 11) c = c == 2 ? 1 : 0;
    const int left = c == 1 || c == 2 ? x + 9 : x - w;
    const int top = c == 0 || c == 1 ? y - h - 2 : y + 9;
    l.Label = {left, top, left + w, top + h + 2};
    l.Corner = c;
    return l;
}

bool TDbgPoints::Add(std::uint8_t channel, std::string text, bool visible, std::int32_t key,
                     std::uint8_t corner, TColor color, double value, double time) {
    points_.push_back({channel, key, time, value, std::move(text), color, corner, visible});
    return true;
}

bool TDbgPoints::Clear(std::int32_t key) {
    if (points_.empty()) return false;
    // -1 is a wildcard here only; SetVisible treats it as an ordinary key.
    if (key == -1) {
        points_.clear();
        return true;
    }
    const auto before = points_.size();
    std::erase_if(points_, [key](const TDbgPoint& p) { return p.Key == key; });
    return points_.size() != before;
}

bool TDbgPoints::SetVisible(std::int32_t key, bool visible) {
    for (TDbgPoint& p : points_)
        if (p.Key == key) p.Visible = visible;
    return true;
}

void TDbgPoints::Draw(TCanvas& canvas, const TRect& plot, TColor chartColor,
                      const std::function<int(double)>& toX,
                      const std::function<int(std::uint8_t, double)>& toY) const {
    TFont font;
    font.Name = "Arial";
    font.SetHeight(-10);
    font.Color = clBlack;
    for (const TDbgPoint& p : points_) {
        if (!p.Visible) continue;
        const int x = toX(p.Time);
        const int y = toY(p.Channel, p.Value);
        const std::string s = p.Text.empty() ? std::string() : " " + p.Text + " ";
        // Set before measuring, because the text size depends on the canvas font.
        canvas.Font = font;
        const int w = s.empty() ? 0 : canvas.TextWidth(s);
        const int h = s.empty() ? 0 : canvas.TextHeight(s);
        const auto l = LayoutDbgPoint(x, y, plot, !s.empty(), w, h, p.Corner);
        if (!l) continue;
        canvas.Brush = {p.Color == kDbgChartColor ? chartColor : p.Color, bsSolid};
        canvas.Pen = {clBlack, 1, psSolid, pmCopy};
        canvas.Ellipse(l->Circle);
        if (!l->HasLabel) continue;
        canvas.Brush = {clInfoBk, bsSolid};
        canvas.Pen = {clBtnFace, 1, psSolid, pmCopy};
        canvas.FillRect(l->Label);
        // The box is already filled, so the text goes over it without a background of its own.
        canvas.Brush.Style = bsClear;
        canvas.TextOut(l->Label.Left, l->Label.Top, s);
    }
}

}  // namespace vx
