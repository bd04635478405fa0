/*
 * Draws a movable marker line with an icon and a remark box on a chart, bound to one axis. The
 * position is held three ways: value_ in axis units, relPos_ as a share of the axis length and
 * markerPos_ in pixels. SetValue and dragging change one of them, and Place, run before the chart
 * draws, brings the others into line. Draw then sets lineRect_, iconRect_ and remarkRect_, which
 * the mouse and hint code reads, so hits refer to the last drawing. The icon is kept as a mask and
 * an image and is rebuilt only when its look or resolved shape changes.
 */
#include "charts/framework/MarkerToolEx.h"

#include <algorithm>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartFormat.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

// Double arrows along the direction a marker moves, drawn here once.
void RegisterMarkerCursors() {
    static const bool done = [] {
        for (bool horiz : {true, false}) {
            TBitmap pic(32, 32, clFuchsia);
            TCanvas& c = pic.Canvas();
            c.Pen = {clBlack, 1, psSolid};
            const auto line = [&](int x1, int y1, int x2, int y2) {
                // Exchanging x and y turns the horizontal arrow into the vertical one, so the
                // coordinates below are written once.
                if (!horiz) {
                    std::swap(x1, y1);
                    std::swap(x2, y2);
                }
                c.MoveTo(x1, y1);
                c.LineTo(x2, y2);
            };
            line(6, 16, 26, 16);
            // Each head is three strokes of 2i + 1 pixels, as LineTo leaves out its end point: 3,
            // 5 and 7 pixels in columns 7, 8 and 9, mirrored in columns 24, 23 and 22.
            for (int i = 1; i <= 3; ++i) {
                line(6 + i, 16 - i, 6 + i, 17 + i);
                line(25 - i, 16 - i, 25 - i, 17 + i);
            }
            c.Backend().Flush();
            pic.Transparent = true;
            pic.TransparentColor = clFuchsia;
            const char* name = horiz ? "MARKERH" : "MARKERV";
            RegisterPicture(name, pic, {16, 16});
            RegisterScreenCursor(horiz ? crMarkerH : crMarkerV, name);
        }
        return true;
    }();
    (void)done;
}

// Indexed by hexadecimal digit. Each byte is one row of three pixels, with bit 2 the left one.
constexpr std::uint8_t kGlyphs[16][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4},
};

// Relies on the order of TMarkerShape: the triangles, with the automatic one, come before the
// other shapes and msTriangleRight is the last of them.
bool IsTriangle(TMarkerShape s) {
    return s <= msTriangleRight;
}

}  // namespace

// Takes a space, 0 to 9 and capital A to F; 'C' gives index 12. For other characters it returns
// false and leaves rows as they were.
bool MarkerSymbolGlyph(char symbol, std::uint8_t (&rows)[5]) {
    int k;
    if (symbol == ' ') {
        std::fill(rows, rows + 5, 0);
        return true;
    }
    if (symbol >= '0' && symbol <= '9')
        k = symbol - '0';
    else if (symbol >= 'A' && symbol <= 'F')
        k = 10 + symbol - 'A';
    else
        return false;
    std::copy(kGlyphs[k], kGlyphs[k] + 5, rows);
    return true;
}

TMarkerToolEx::TMarkerToolEx(QObject* owner) : TChartCustomToolEx(owner) {
    RegisterMarkerCursors();
    RemarkFont.Name = "Tahoma";
    SetShortCutRef(&resetKey_);
}

// ---- Axis ----

bool TMarkerToolEx::Horizontal() const {
    return axis_ && axis_->Horizontal();
}

void TMarkerToolEx::Bind(TChartAxis* axis) {
    if (axis == axis_) return;
    // 1 makes Place use InitPos, for a first axis; 2 makes it use InitRePos, for a change from one
    // axis to another.
    InitPending = axis_ == nullptr ? 1 : 2;
    axis_ = axis;
    followValue_ = false;
    Repaint();
}

void TMarkerToolEx::SetParentChart(TChart* value) {
    // The old axis belongs to the old chart. Clearing it first also makes Bind treat the new axis
    // as a first one, so InitPos applies.
    axis_ = nullptr;
    TChartCustomToolEx::SetParentChart(value);
    if (!value) {
        axisName_.clear();
        return;
    }
    TChartAxis* a = GetAxisByName(*value, axisName_);
    if (!a) a = value->BottomAxis();
    Bind(a);
    // The name is written back because the stored one may have been unknown to this chart and the
    // bottom axis taken instead.
    axisName_ = GetAxisName(*value, a);
}

void TMarkerToolEx::SetAxis(TChartAxis* axis) {
    if (axis == axis_) return;
    Bind(axis);
    axisName_ = ParentChart() ? GetAxisName(*ParentChart(), axis) : std::string();
}

void TMarkerToolEx::SetAxisName(const std::string& value) {
    if (value == axisName_) return;
    TChart* chart = ParentChart();
    // Without a chart the name is only stored; SetParentChart looks it up later.
    if (!chart) {
        axisName_ = value;
        return;
    }
    if (TChartAxis* a = GetAxisByName(*chart, value)) {
        Bind(a);
        axisName_ = value;
        return;
    }
    // An unknown name keeps the axis of the current one.
    Bind(GetAxisByName(*chart, axisName_));
}

// ---- Value and placement ----

double TMarkerToolEx::ValueAt(int pos) const {
    return axis_->CalcPosPoint(pos);
}

int TMarkerToolEx::PosOf(double value) const {
    // Written as a negation so that NaN limits are caught as well as an empty range; the marker
    // then keeps its relative place.
    if (!(axis_->Maximum() > axis_->Minimum())) return PosFromRel();
    return axis_->CalcPosValue(value);
}

// A vertical axis is measured from its bottom end. With start 20, end 220 and relPos_ 0.25 the
// result is 70 on a horizontal axis and 170 on a vertical one. The clamp keeps far-off positions
// within the range of int.
int TMarkerToolEx::PosFromRel() const {
    const int len = axisEnd_ - axisStart_;
    const double p = Horizontal() ? axisStart_ + len * relPos_ : axisEnd_ - len * relPos_;
    return static_cast<int>(std::nearbyint(std::clamp(p, -1e9, 1e9)));
}

// The inverse of PosFromRel. An axis without length keeps the old share, which avoids a division
// by zero; a pixel beyond the ends gives a share below 0 or above 1.
double TMarkerToolEx::RelFromPos(int pos) const {
    const int len = axisEnd_ - axisStart_;
    if (len <= 0) return relPos_;
    return Horizontal() ? double(pos - axisStart_) / len : double(axisEnd_ - pos) / len;
}

void TMarkerToolEx::SetValue(double value) {
    if (value == value_) return;
    value_ = value;
    // While a placement is pending the value is only stored. Place then uses it in mode mipValue
    // and overwrites it in the other modes.
    if (InitPending != 0) return;
    followValue_ = true;
    Repaint();
}

// Unlike SetValue it notifies, and does so at once, before Place has moved the marker to the new
// value.
void TMarkerToolEx::ChangeValue(double value) {
    if (value == value_) return;
    SetValue(value);
    DoChange();
}

// The remark is formatted after OnChange, so a value the handler sets is the one shown.
void TMarkerToolEx::DoChange() {
    if (OnChange) OnChange(this);
    if (options_ & moValueInRemark) SetRemark(FormatFloatPicture(RemarkValueFormat, value_));
}

// Settles which description of the position leads, in this order: a pending first placement, a
// value just set, a moved axis or plot, and last the ordinary draw, where attach_ and dragging_
// decide.
void TMarkerToolEx::Place() {
    TChart* chart = ParentChart();
    if (!chart || !axis_) return;
    const TRect plot = chart->ChartRect();
    const int start = axis_->IStartPos(), end = axis_->IEndPos();
    const int lo = Horizontal() ? plot.Left : plot.Top;
    const int hi = Horizontal() ? plot.Right : plot.Bottom;
    const double min = axis_->Minimum(), max = axis_->Maximum();
    const bool range = max > min;

    if (InitPending != 0) {
        const TMarkerInitPos mode = InitPending == 1 ? InitPos : InitRePos;
        // Cleared before DoChange, so that a SetValue called from the OnChange handler is followed
        // at the next draw and not merely stored.
        InitPending = 0;
        followValue_ = false;
        // Stored before the switch because PosOf and RelFromPos work from these members.
        axisStart_ = start;
        axisEnd_ = end;
        plotLo_ = lo;
        plotHi_ = hi;
        switch (mode) {
            case mipAxisInitPos:
                // With limits 10 and 30 and initAxisPos_ 0.25 the value becomes 15.
                value_ = min + (max - min) * initAxisPos_;
                relPos_ = initAxisPos_;
                markerPos_ = PosOf(value_);
                break;
            case mipValue:
                // A value of 50 on an axis from 10 to 30 becomes 30, with relPos_ 1. The inner max
                // keeps the upper bound from falling below the lower one, which std::clamp does
                // not allow.
                value_ = std::clamp(value_, min, std::max(min, max));
                relPos_ = range ? (value_ - min) / (max - min) : 0;
                markerPos_ = PosOf(value_);
                break;
            case mipPosition:
                // Here the pixel leads, and value and share are read off it.
                value_ = ValueAt(markerPos_);
                relPos_ = RelFromPos(markerPos_);
                break;
        }
        DoChange();
        return;
    }
    // Compares pixel geometry only. A zoom that changes just the axis limits is not a move and is
    // dealt with at the end of the method.
    const bool moved = start != axisStart_ || end != axisEnd_ || lo != plotLo_ || hi != plotHi_;
    axisStart_ = start;
    axisEnd_ = end;
    plotLo_ = lo;
    plotHi_ = hi;
    // A value just set wins over moved geometry and over attach_. It was either reported by
    // ChangeValue or set silently, so DoChange is not called here.
    if (followValue_) {
        followValue_ = false;
        if (range) relPos_ = (value_ - min) / (max - min);
        markerPos_ = PosOf(value_);
        return;
    }
    if (moved) {
        // Attached to the screen, the marker keeps its share of the axis when the chart is
        // resized, and the code below reads the new value from that pixel. Otherwise the value
        // stays and only the pixel is worked out again.
        if (attach_ == maToScreen) {
            markerPos_ = PosFromRel();
        } else {
            if (range) markerPos_ = axis_->CalcPosValue(value_);
            return;
        }
    }
    relPos_ = RelFromPos(markerPos_);
    // Take a marker at value 20, pixel 40, on a linear axis of 0 to 100 over 200 pixels starting
    // at 0. Zooming to 0 to 50 leaves a screen-attached marker at pixel 40 with value 10, while a
    // value-attached one moves to pixel 80. During a drag the pixel leads in both modes.
    if (attach_ == maToScreen || dragging_) {
        const double v = ValueAt(markerPos_);
        if (v != value_) {
            value_ = v;
            if (!SkipChange) DoChange();
        }
        // Holds back one notice at most: it is cleared even when the value did not change.
        SkipChange = false;
    } else if (range) {
        markerPos_ = axis_->CalcPosValue(value_);
    }
}

// ---- Options ----

void TMarkerToolEx::RepaintIfShown() {
    if (axis_ && Visible() && !hidden_) Repaint();
}

void TMarkerToolEx::SetAttach(TMarkerAttach value) {
    attach_ = value;
    Repaint();
}

void TMarkerToolEx::SetOptions(TMarkerOptions value) {
    options_ = value;
    Repaint();
}

void TMarkerToolEx::SetPen(const TPen& value) {
    pen_ = value;
    iconDirty_ = true;
    RepaintIfShown();
}

bool TMarkerToolEx::SetIconSymbol(char value) {
    std::uint8_t rows[5];
    if (!MarkerSymbolGlyph(value, rows)) return false;
    iconSymbol_ = value;
    iconDirty_ = true;
    RepaintIfShown();
    return true;
}

void TMarkerToolEx::SetIconLayoutAxis(TMarkerLayoutAxis value) {
    layoutAxis_ = value;
    RepaintIfShown();
}

void TMarkerToolEx::SetIconLayoutRect(TMarkerLayoutRect value) {
    layoutRect_ = value;
    RepaintIfShown();
}

void TMarkerToolEx::SetIconShape(TMarkerShape value) {
    shape_ = value;
    // Up and down triangles are kept at least as wide as high, so a box of 8 x 12 becomes 12 x 8.
    if ((value == msTriangleTop || value == msTriangleBottom) && iconH_ > iconW_)
        std::swap(iconW_, iconH_);
    iconDirty_ = true;
    RepaintIfShown();
}

void TMarkerToolEx::SetIconWidth(int value) {
    iconW_ = std::max(0, value);
    iconDirty_ = true;
    RepaintIfShown();
}

void TMarkerToolEx::SetIconHeight(int value) {
    iconH_ = std::max(0, value);
    iconDirty_ = true;
    RepaintIfShown();
}

bool TMarkerToolEx::RemarkPainted() const {
    return remarkVisible_ && !remark_.empty() && axis_ && Visible() && !hidden_;
}

void TMarkerToolEx::SetRemark(const std::string& value) {
    if (value == remark_) return;
    remark_ = value;
    if (RemarkPainted() || remarkVisible_) Repaint();
}

void TMarkerToolEx::SetRemarkVisible(bool value) {
    if (value == remarkVisible_) return;
    remarkVisible_ = value;
    if (!remark_.empty()) Repaint();
}

void TMarkerToolEx::RemarkChanged() {
    if (RemarkPainted()) Repaint();
}

// ---- Icon ----

bool TMarkerToolEx::IconAtLowEnd() const {
    // The low end is the bottom of a vertical line or the left of a horizontal one. It is chosen
    // when both flags agree: icon on the axis's own side with a normal axis, or icon opposite an
    // axis that is itself on the other side.
    return (layoutAxis_ == mlaOtherSide) == (axis_ && axis_->OtherSide());
}

// The automatic triangle points into the plot: up from the bottom, down from the top, right from
// the left edge and left from the right edge.
TMarkerShape TMarkerToolEx::ResolvedShape() const {
    if (shape_ != msTriangleAuto) return shape_;
    const bool low = IconAtLowEnd();
    if (Horizontal()) return low ? msTriangleTop : msTriangleBottom;
    return low ? msTriangleRight : msTriangleLeft;
}

void TMarkerToolEx::RebuildIcon() {
    const TMarkerShape s = ResolvedShape();
    if (s != builtShape_ && shape_ == msTriangleAuto) {
        // Left/right triangles at least as high as wide, up/down at least as wide as high.
        const bool upDown = s == msTriangleTop || s == msTriangleBottom;
        if (upDown ? iconH_ > iconW_ : iconW_ > iconH_) std::swap(iconW_, iconH_);
    }
    builtShape_ = s;
    // Cleared before the return for an empty icon, so that a zero width or height does not cause a
    // rebuild at each draw.
    iconDirty_ = false;
    const int w = iconW_, h = iconH_;
    // Black in the mask marks the pixels that belong to the shape; image_ holds their colours.
    mask_ = TBitmap(w, h, clWhite);
    image_ = TBitmap(w, h, clBlack);
    if (w == 0 || h == 0) return;
    const bool vertical = s == msTriangleTop || s == msTriangleBottom;  // base is horizontal
    if (IsTriangle(s)) {
        // The same code fills all four directions: base is the side the runs start from, depth the
        // distance to the point.
        const int base = vertical ? w : h, depth = vertical ? h : w;
        const auto run = [&](int i, int len) {
            for (int d = 0; d < len; ++d) {
                // d counts from the base toward the point.
                int x = 0, y = 0;
                switch (s) {
                    case msTriangleBottom:
                        x = i;
                        y = d;
                        break;
                    case msTriangleTop:
                        x = i;
                        y = h - 1 - d;
                        break;
                    case msTriangleRight:
                        x = d;
                        y = i;
                        break;
                    default:
                        x = w - 1 - d;
                        y = i;
                        break;
                }
                mask_.SetPixel(x, y, clBlack);
            }
        };
        const double half = base / 2.0;
        // Runs grow from both corners of the base toward the middle. With base 7 and depth 4 they
        // are 1, 2 and 3 pixels long on each side, and the odd middle one below gets the full 4.
        for (int i = 0; i < base / 2; ++i) {
            const int len =
                std::min(depth, static_cast<int>(std::nearbyint(depth * (i + 1) / half)));
            run(i, len);
            run(base - 1 - i, len);
        }
        if (base % 2 == 1) run(base / 2, depth);
    } else if (s == msRectangle) {
        mask_.Fill(clBlack);
    } else {
        TCanvas& c = mask_.Canvas();
        c.Pen = {clBlack, 1, psSolid};
        c.Brush = {clBlack, bsSolid};
        c.Ellipse(0, 0, w, h);
        // The ellipse has to be in the bitmap before the loop below reads its pixels.
        c.Backend().Flush();
    }
    const TColor pc = ColorToRGB(pen_.Color);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask_.Pixel(x, y) == clBlack) image_.SetPixel(x, y, pc);
    std::uint8_t rows[5];
    if (iconSymbol_ != ' ' && MarkerSymbolGlyph(iconSymbol_, rows)) {
        const TColor grey = ContrastGrey(pc, 128, 192, 192);
        // When the glyph can't be centred exactly, the spare pixel goes to the side of the point
        // for left and up triangles, which moves the glyph toward the wide base. At width 8 the
        // offset is 3 for these shapes and 2 for the others.
        const bool up = s == msTriangleLeft || s == msTriangleTop;
        const int ox = up ? (w - 3 + 1) / 2 : (w - 3) / 2;
        const int oy = up ? (h - 5 + 1) / 2 : (h - 5) / 2;
        // The whole 3 x 5 block is written, unset bits in the pen colour. Parts outside the shape
        // don't show, as drawing goes by the mask.
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 3; ++col)
                image_.SetPixel(ox + col, oy + r, (rows[r] >> (2 - col)) & 1 ? grey : pc);
    }
}

const TBitmap& TMarkerToolEx::IconImage() {
    // An automatic triangle can turn without a setter being called, when the axis or its side
    // changes, so the resolved shape is compared as well.
    if (iconDirty_ || ResolvedShape() != builtShape_) RebuildIcon();
    return image_;
}

void TMarkerToolEx::DrawIcon(TCanvas& canvas) {
    const TRect r = iconRect_;
    if (r.IsEmpty()) return;
    // Mask AND, image OR: only the shape shows.
    TBitmap under;
    // If the canvas can return its pixels, the icon is merged into that copy and drawn with one
    // call. Otherwise the shape's pixels are set one by one.
    if (canvas.GrabImage(r, under)) {
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x)
                if (mask_.Pixel(x, y) == clBlack) under.SetPixel(x, y, image_.Pixel(x, y));
        canvas.Draw(r.Left, r.Top, under);
        return;
    }
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            if (mask_.Pixel(x, y) == clBlack)
                canvas.SetPixel(r.Left + x, r.Top + y, image_.Pixel(x, y));
}

// ---- Painting ----

void TMarkerToolEx::Draw(TChart& chart, TCanvas& canvas) {
    TChartCustomToolEx::Draw(chart, canvas);
    // Emptied before the early returns, so a marker that is not drawn leaves no area behind that
    // could be hit.
    lineRect_ = iconRect_ = remarkRect_ = {};
    if (!axis_) return;
    const TRect plot = chart.ChartRect();
    const bool horiz = Horizontal();
    const int lo = horiz ? plot.Left : plot.Top, hi = horiz ? plot.Right : plot.Bottom;
    int pos = markerPos_;
    // Tested before clipping, so with both options set a marker outside the plot is hidden rather
    // than held at the edge.
    if ((options_ & moHideOutsideRect) && (pos < lo || pos > hi)) {
        hidden_ = true;
        return;
    }
    hidden_ = false;
    // Only the drawn position is limited; markerPos_ keeps the real one. In a plot from 50 to 250
    // a marker at 260 is drawn at 250.
    if (options_ & moClipOutsideRect) pos = std::clamp(pos, lo, hi);
    // Must come before the sizes are read, since a rebuild may exchange iconW_ and iconH_.
    IconImage();
    const int w = iconW_, h = iconH_;
    const bool low = IconAtLowEnd(), outside = layoutRect_ == mlrOutside;

    // The line runs across the plot from a to b (inclusive), and the icon box.
    int a, b;
    if (horiz) {
        int top;
        if (low) {
            // With plot.Bottom 200 and an icon 8 high, outside gives rows 201 to 208 with the line
            // running on to 208; inside gives rows 193 to 200 with the line ending at 200.
            top = outside ? plot.Bottom + 1 : plot.Bottom - h + 1;
            a = plot.Top;
            b = outside && h > 0 ? top + h - 1 : plot.Bottom;
        } else {
            top = outside ? plot.Top - h : plot.Top + 1;
            a = outside && h > 0 ? top : plot.Top;
            b = plot.Bottom;
        }
        if (w > 0 && h > 0) iconRect_ = {pos - w / 2, top, pos - w / 2 + w, top + h};
        // The grip is five pixels across whatever the pen width, so that a thin line can still be
        // caught.
        lineRect_ = {pos - 2, a, pos + 3, b + 1};
    } else {
        int left;
        if (low) {
            left = outside ? plot.Left - w + 1 : plot.Left + 1;
            a = outside && w > 0 ? left : plot.Left;
            b = plot.Right;
        } else {
            left = outside ? plot.Right + 1 : plot.Right - w + 1;
            a = plot.Left;
            b = outside && w > 0 ? left + w - 1 : plot.Right;
        }
        if (w > 0 && h > 0) iconRect_ = {left, pos - h / 2, left + w, pos - h / 2 + h};
        lineRect_ = {a, pos - 2, b + 1, pos + 3};
    }
    if (!((options_ & moHideLineStill) && !dragging_)) {
        // Only a line one pixel wide is drawn with the pen's style; a wider one is a solid bar.
        const int pw = std::max(1, pen_.Width);
        if (pw == 1) {
            canvas.Pen = {pen_.Color, 1, pen_.Style};
            if (horiz) {
                canvas.MoveTo(pos, a);
                canvas.LineTo(pos, b + 1);
            } else {
                canvas.MoveTo(a, pos);
                canvas.LineTo(b + 1, pos);
            }
        } else {
            canvas.Brush = {pen_.Color, bsSolid};
            // Width 3 at position 100 covers pixels 99 to 101, width 4 covers 98 to 101; p1 is
            // exclusive.
            const int p0 = pos - pw / 2, p1 = pos + (pw + 1) / 2;
            canvas.FillRect(horiz ? TRect{p0, a, p1, b + 1} : TRect{a, p0, b + 1, p1});
        }
    }
    DrawIcon(canvas);
    if (!remark_.empty() && remarkVisible_) DrawRemark(canvas, plot, low, outside);
}

void TMarkerToolEx::DrawRemark(TCanvas& canvas, const TRect& plot, bool iconLow, bool iconOutside) {
    canvas.Font = RemarkFont;
    const std::string text = " " + remark_ + " ";
    // The two extra pixels, here and in thick, leave room for the frame.
    const int len = canvas.TextWidth(text) + 2;
    const int thick = canvas.TextHeight(text) + 2;
    const bool horiz = Horizontal();
    const int pos = markerPos_;
    const int half = std::max(1, pen_.Width) / 2;
    const bool near = RemarkPosition == rpNearMarker;
    // Along the line: the end the box sits at (true: the bottom/left end of the line).
    const bool atLow = near ? iconLow : !iconLow;
    TRect box;
    bool vertText;
    if (RemarkLayout == rlInline) {
        vertText = horiz;
        if (horiz) {
            // The box goes to the side with more room. In a plot from 50 to 250 a marker at 180 is
            // past the middle, so with half 0 and thick 14 the box runs from 163 to 177.
            const bool leftSide = pos > (plot.Left + plot.Right) / 2;
            const int x = leftSide ? pos - half - 3 - thick : pos + half + 1;
            int y = atLow ? plot.Bottom - len : plot.Top + 1;
            if (near && !iconRect_.IsEmpty())
                y = atLow ? std::min(y, iconRect_.Top - len) : std::max(y, iconRect_.Bottom);
            // Keeps the box inside the plot. If it is longer than the plot, the raised upper bound
            // makes it start at the top edge and run over at the other end.
            y = std::clamp(y, plot.Top + 1, std::max(plot.Top + 1, plot.Bottom - len));
            box = {x, y, x + thick, y + len};
        } else {
            const bool above = pos > (plot.Top + plot.Bottom) / 2;
            const int y = above ? pos - half - 3 - thick : pos + half + 1;
            int x = atLow ? plot.Left + 1 : plot.Right - len;
            if (near && !iconRect_.IsEmpty())
                x = atLow ? std::max(x, iconRect_.Right) : std::min(x, iconRect_.Left - len);
            x = std::clamp(x, plot.Left + 1, std::max(plot.Left + 1, plot.Right - len));
            box = {x, y, x + len, y + thick};
        }
        if (iconOutside) {
            // One pixel toward the plot.
            if (horiz)
                box = {box.Left, box.Top + (atLow ? -1 : 1), box.Right,
                       box.Bottom + (atLow ? -1 : 1)};
            else
                box = {box.Left + (atLow ? 1 : -1), box.Top, box.Right + (atLow ? 1 : -1),
                       box.Bottom};
        }
    } else {
        vertText = !horiz;
        // Only a remark at the icon's own end joins it outside the plot; at the far end it stays
        // inside.
        const bool out = iconOutside && near;
        if (horiz) {
            int y;
            if (out)
                y = atLow ? iconRect_.Top : iconRect_.Bottom - thick;
            else
                y = atLow ? plot.Bottom - thick : plot.Top + 1;
            const bool right = pos < (plot.Left + plot.Right) / 2;
            // Beside an icon the box starts at the icon's edge, so the two don't overlap; without
            // one it starts next to the line.
            const int edge = near && !iconRect_.IsEmpty()
                                 ? (right ? iconRect_.Right : iconRect_.Left)
                                 : (right ? pos + half + 1 : pos - half);
            int x = right ? edge : edge - len;
            x = std::clamp(x, plot.Left + 1, std::max(plot.Left + 1, plot.Right - len));
            box = {x, y, x + len, y + thick};
        } else {
            int x;
            if (out)
                x = atLow ? iconRect_.Left : iconRect_.Right - thick;
            else
                x = atLow ? plot.Left + 1 : plot.Right - thick;
            const bool below = pos < (plot.Top + plot.Bottom) / 2;
            const int edge = near && !iconRect_.IsEmpty()
                                 ? (below ? iconRect_.Bottom : iconRect_.Top)
                                 : (below ? pos + half + 1 : pos - half);
            int y = below ? edge : edge - len;
            y = std::clamp(y, plot.Top + 1, std::max(plot.Top + 1, plot.Bottom - len));
            box = {x, y, x + thick, y + len};
        }
    }
    remarkRect_ = box;
    if (RemarkTransparency == 0) {
        canvas.Brush = {RemarkBrushColor, bsSolid};
        canvas.FillRect(box);
    } else {
        canvas.FillRectAlpha(box, RemarkBrushColor, RemarkTransparency);
    }
    canvas.Brush = {RemarkPenColor, bsSolid};
    canvas.FrameRect(box);
    canvas.Brush = {clWhite, bsClear};
    constexpr unsigned kFlags = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;
    if (vertText) {
        // For the turned text the rectangle starts at the lower left corner of the box and keeps
        // the unturned measures: len as its width, thick as its height.
        TRect r{box.Left + 1, box.Bottom - 1, box.Left + 1 + len, box.Bottom - 1 + thick};
        DrawRotatedText(canvas, text, r, 90, kFlags);
    } else {
        TRect r{box.Left + 1, box.Top + 1, box.Right, box.Bottom};
        DrawRotatedText(canvas, text, r, 0, kFlags);
    }
}

// ---- Input ----

bool TMarkerToolEx::HitTest(TPoint p) const {
    return iconRect_.Contains(p) || remarkRect_.Contains(p);
}

// lineRect_ is filled even when moHideLineStill leaves the line undrawn, hence the test of the
// option. The remark box counts in HitTest but is no grip for dragging.
bool TMarkerToolEx::OnMarker(TPoint p) const {
    return (!(options_ & moHideLineStill) && lineRect_.Contains(p)) || iconRect_.Contains(p);
}

void TMarkerToolEx::ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) {
    TChartCustomToolEx::ChartEvent(kind, obj);
    // Placing must precede Draw, which takes markerPos_ as it stands.
    if (kind == tceBeforeDraw) Place();
}

void TMarkerToolEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
                               int x, int y, int wheelDelta, bool& handled) {
    TChartCustomToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
    TChart* chart = ParentChart();
    if (!Enabled || hidden_ || !axis_ || !chart) return;
    const TRect plot = chart->ChartRect();
    const bool horiz = Horizontal();
    const int along = horiz ? x : y;
    const int lo = horiz ? plot.Left : plot.Top, hi = horiz ? plot.Right : plot.Bottom;
    const bool on = OnMarker({x, y});
    switch (kind) {
        case tmeDown:
            if (dragging_) {
                handled = true;
            } else if (button == mbLeft && on) {
                BringToTop();
                handled = true;
                dragging_ = true;
                // Keeps the distance between pointer and line, so the marker does not jump when
                // caught. Pressed at 102 with the marker at 100, the offset is -2, and moving to
                // 150 puts the marker at 148. The clamp lets a marker clipped to the edge start
                // from where it is seen.
                dragOffset_ = std::clamp(markerPos_, lo, hi) - along;
                SetControlCursor(*chart, MarkerCursor());
                if (OnMoveStart) OnMoveStart(this);
            } else if (button == mbRight && iconRect_.Contains({x, y})) {
                BringToTop();
                handled = true;
                rightPressed_ = true;
            }
            return;
        case tmeMove:
            if (dragging_) {
                handled = true;
                markerPos_ = std::clamp(along + dragOffset_, lo, hi);
                // With moValueInRemark the remark serves as a readout during the drag; the release
                // hides it again.
                if (options_ & moValueInRemark) remarkVisible_ = true;
                // OnMove runs while value_ is still the old value. Place reads the new one at the
                // next draw and reports it through OnChange.
                if (OnMove) OnMove(this);
                Repaint();
            } else if (on && !(Tools() && Tools()->HeldButtons != 0)) {
                handled = true;
                SetControlCursor(*chart, MarkerCursor());
            }
            return;
        case tmeUp:
            if (dragging_) {
                handled = true;
                // Releasing another button during the drag is swallowed but does not end it.
                if (button == mbLeft) {
                    dragging_ = false;
                    if (options_ & moValueInRemark) remarkVisible_ = false;
                    // Needed only where the release makes something vanish: the readout or the
                    // line.
                    if (options_ & (moValueInRemark | moHideLineStill)) Repaint();
                    if (OnMoveEnd) OnMoveEnd(this);
                }
            } else if (button == mbRight && rightPressed_ && iconRect_.Contains({x, y}) &&
                       !handled && OnRightClick) {
                OnRightClick(this, shift, x, y);
                handled = true;
            }
            // Cleared wherever the button comes up, so a press on the icon released elsewhere
            // can't complete a later right click.
            if (button == mbRight) rightPressed_ = false;
            return;
        case tmeClick:
            if (on && !dragging_) {
                handled = true;
                BringToTop();
            }
            return;
        case tmeDblClick:
            if (on && OnDblClick) {
                handled = true;
                OnDblClick(this);
            }
            return;
        case tmeHold:
            if (dragging_) handled = true;
            return;
        default:
            return;
    }
}

void TMarkerToolEx::GetHint(int x, int y, std::string& text, bool& handled) {
    TChartCustomToolEx::GetHint(x, y, text, handled);
    if (!Enabled || hidden_ || !axis_) return;
    if (!OnMarker({x, y}) && !dragging_) return;
    // A remark that is not on the chart can appear in the hint instead: with Hint "Peak" and
    // remark "12.5" the text is "Peak (12.5)". With neither to show, handled keeps its value.
    if (!remark_.empty() && !RemarkPainted() && RemarkHideInHint) {
        text = Hint.empty() ? remark_ : Hint + " (" + remark_ + ")";
    } else if (Hint.empty()) {
        return;
    } else {
        text = Hint;
    }
    handled = true;
}

void TMarkerToolEx::ShortCut(TShortCut key, bool& handled) {
    TChartCustomToolEx::ShortCut(key, handled);
    if (key != resetKey_ || !Enabled || !ParentChart()) return;
    // Not taken: every marker of the chart is placed again.
    InitPending = 1;
    ParentChart()->Invalidate();
}

}  // namespace vx
