// The painting of the engine-cycle marking (before the band itself): the plan of
// PlanRulerMarks drawn onto the tool layer, the hit positions kept, and the pictures drawn
// here: the four valve icons and the line cursor.
#include <algorithm>
#include <array>

#include "charts/pack/Chart.h"
#include "charts/tools/RulerScale.h"
#include "charts/tools/RulerVtToolEx.h"
#include "toolkit/Cursors.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

// Marks the pixels that stay see-through. The icon and cursor pictures must not draw in this
// colour, or those parts would vanish.
constexpr TColor kSeeThrough = 0xFF00FF;
constexpr int kIconWidth = 11;
constexpr int kIconHeight = 12;

// The new bitmap starts filled with the key colour, so whatever the caller leaves undrawn stays
// transparent.
TBitmap Blank(int w, int h) {
    TBitmap b(w, h, kSeeThrough);
    b.Transparent = true;
    b.TransparentColor = kSeeThrough;
    return b;
}

// A poppet valve under its seat: lowered (open) or in the seat (closed), red for the
// exhaust, blue for the intake valve.
TBitmap DrawValveIcon(TValveEvent e) {
    const bool open = e == veOC || e == veOO;
    const bool exhaust = e == veOC || e == veCO;
    const TColor body = exhaust ? RGB(200, 0, 0) : RGB(0, 0, 200);
    TBitmap b = Blank(kIconWidth, kIconHeight);
    TCanvas& c = b.Canvas();
    c.Pen = {0x606060, 1, psSolid, pmCopy};
    c.MoveTo(0, 6);
    c.LineTo(3, 6);
    c.MoveTo(8, 6);
    c.LineTo(11, 6);
    // An open valve sits 3 pixels lower than a closed one. Its plate then spans rows 9 to 11, the
    // last rows of the 12-pixel icon, while a closed plate starts at row 6, level with the two
    // seat lines.
    const int head = open ? 9 : 6;
    c.Pen = {body, 1, psSolid, pmCopy};
    c.Brush = {body, bsSolid};
    c.Rectangle(5, 0, 7, head);
    const std::array<TPoint, 4> valve = {TPoint{3, head}, TPoint{8, head}, TPoint{10, head + 2},
                                         TPoint{1, head + 2}};
    c.Polygon(valve);
    return b;
}

// A vertical line with arrows to both sides: the line follows the mouse sideways.
TBitmap DrawLineCursor() {
    TBitmap b = Blank(32, 32);
    TCanvas& c = b.Canvas();
    // The cross is drawn twice, first 3 pixels wide in white and then 1 pixel wide in black. The
    // white rim keeps the cursor visible on dark and light charts alike, so the black pass must
    // come second.
    c.Pen = {clWhite, 3, psSolid, pmCopy};
    c.MoveTo(16, 4);
    c.LineTo(16, 28);
    c.MoveTo(5, 16);
    c.LineTo(28, 16);
    c.Pen = {clBlack, 1, psSolid, pmCopy};
    c.MoveTo(16, 4);
    c.LineTo(16, 29);
    c.MoveTo(6, 16);
    c.LineTo(27, 16);
    c.Pen = {clWhite, 1, psSolid, pmCopy};
    c.Brush = {clBlack, bsSolid};
    const std::array<TPoint, 3> left = {TPoint{3, 16}, TPoint{8, 11}, TPoint{8, 21}};
    const std::array<TPoint, 3> right = {TPoint{29, 16}, TPoint{24, 11}, TPoint{24, 21}};
    c.Polygon(left);
    c.Polygon(right);
    return b;
}

TFont ArialOf(int charHeight) {
    TFont f;
    f.Name = "Arial";
    f.Color = clBlack;
    f.SetHeight(-charHeight);
    return f;
}

// A button that is up takes the plain background. A pressed one is tinted by its own colour at 80
// transparency, with red for previous and next, whose symbols are black.
TColor ButtonFace(TAutotuneButton b, bool down, TColor bg) {
    if (!down) return bg;
    switch (b) {
        case abScale:
            return BlendColors(0x007000, bg, 80);
        case abLock:
            return BlendColors(0xCD5101, bg, 80);
        default:
            return BlendColors(clRed, bg, 80);
    }
}

TColor SymbolColor(TAutotuneButton b) {
    switch (b) {
        case abScale:
            return 0x007000;
        case abLock:
            return 0xCD5101;
        default:
            return clBlack;
    }
}

// Rounds an odd size up, 7 to 8, and leaves 6 as it is, so that halving it for a symbol's centre
// loses no pixel.
int Even(int i) {
    return i + (i & 1);
}

}  // namespace

// The static initialiser runs once, however often a ruler is constructed. The picture is
// registered before the cursor that refers to it by name, and the hot spot 16, 16 is where the two
// lines cross.
void RegisterValveLineCursor() {
    static const bool done = [] {
        RegisterPicture("VT_LINE_MOVE", DrawLineCursor(), {16, 16});
        RegisterScreenCursor(crValveLineMove, "VT_LINE_MOVE");
        return true;
    }();
    (void)done;
}

// All four icons are drawn and registered on the first call, and the returned reference stays
// valid afterwards. The names stand in the order of the event values, and the event must be 0 to 3
// because the array access is unchecked.
const TBitmap& ValveIcon(TValveEvent event) {
    static const std::array<TBitmap, ValveEventCount> icons = [] {
        std::array<TBitmap, ValveEventCount> a;
        static constexpr const char* names[ValveEventCount] = {"VT_OC", "VT_OO", "VT_CO", "VT_CC"};
        for (int e = 0; e < ValveEventCount; ++e) {
            a[e] = DrawValveIcon(static_cast<TValveEvent>(e));
            RegisterPicture(names[e], a[e]);
        }
        return a;
    }();
    return icons[event];
}

void TRulerVtToolEx::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    TRulerToolEx::DoBeforeDraw(canvas, rect);
    // Old hit positions go before the early return below, so a paint without chart or axis leaves
    // no invisible line or button that the mouse could still hit.
    LinePixels.clear();
    LineIndices.clear();
    AutotuneButtonRects = {};
    marks_.LinePixels.clear();
    marks_.LineIndices.clear();
    TChart* chart = ParentChart();
    const TChartAxis* axis = MappingAxis();
    if (!chart || !axis) {
        marks_ = TRulerMarks{};
        return;
    }
    TRulerMarkInput in;
    in.Scale = this;
    in.Axis = axis->Map();
    in.Cycle = this;
    in.Box = BoxRect;
    in.Plot = chart->ChartRect();
    in.ChartWidth = chart->width();
    in.BoxDragging = Dragging();
    in.IconWidth = kIconWidth;
    in.IconHeight = kIconHeight;
    in.AutotuneCaption = AutotuneCaption;
    in.AutotuneButtons = AutotuneButtons;
    int fontHeight = 0;
    // Sets the canvas font only when the height differs from the last one asked for. The 0 it
    // starts from makes the first real height set the font, whatever the canvas held before.
    const auto useFont = [&](int h) {
        if (h == fontHeight) return;
        canvas.Font = ArialOf(h);
        fontHeight = h;
    };
    // Widths measured with one set of text metrics are wrong for another, so the cache is read and
    // filled only when the canvas uses the very object that DefaultTextMetrics returns.
    const bool cached = &canvas.TextMetrics() == &DefaultTextMetrics();
    // Both caches are simply emptied once they outgrow their limit, because a drag keeps producing
    // new angle texts. The test runs once per paint, so a single paint may go somewhat over it.
    if (textWidths_.size() > 4096) textWidths_.clear();
    if (textBlocks_.size() > 1024) textBlocks_.clear();
    std::string key;
    in.TextWidth = [&](std::string_view t, int h) {
        if (cached) {
            // The height goes in front of the text as one character, so the same text at two
            // heights gets two entries. The string lives outside the lambda to reuse its buffer
            // from call to call.
            key.assign(1, static_cast<char>(h));
            key += t;
            if (const auto it = textWidths_.find(key); it != textWidths_.end()) return it->second;
        }
        useFont(h);
        const int w = canvas.TextWidth(t);
        if (cached) textWidths_.emplace(key, w);
        return w;
    };
    in.TextHeight = [&](int h) {
        useFont(h);
        return canvas.TextHeight("W");
    };
    PlanRulerMarks(in, marks_);
    // The hit positions are copied from the same plan that is painted next, so LineAt answers for
    // what the user sees. The button rectangles follow only if the strip is shown; otherwise they
    // stay empty.
    LinePixels = marks_.LinePixels;
    LineIndices = marks_.LineIndices;
    if (marks_.Strip.Shown) AutotuneButtonRects = marks_.Strip.Buttons;
    PaintMarks(canvas);
}

// Paints from back to front: zones, dead points, valve events, speed labels and the strip, so
// later marks cover earlier ones. The chart is not tested here; DoBeforeDraw has already returned
// if there is none.
void TRulerVtToolEx::PaintMarks(TCanvas& canvas) {
    const TChart& chart = *ParentChart();
    const TRect plot = chart.ChartRect();
    if (!marks_.Zones.empty()) {
        std::vector<TRulerZoneFill> zones;
        zones.reserve(marks_.Zones.size());
        const TColor in = ColorToRGB(rangeInColor_), out = ColorToRGB(rangeOutColor_);
        for (const TRulerZoneMark& z : marks_.Zones) {
            // Turns the pair of pixels into a span with an excluded right end: 10 and 20 become 10
            // and 21. Min and max keep the ends in order for a reversed pair, where 20 and 10
            // become 11 and 20.
            const int a = std::min(z.X1, z.X2 + 1), b = std::max(z.X1, z.X2 + 1);
            zones.push_back({a, b, z.Intake ? in : out,
                             z.Intake ? rangeInTransparency_ : rangeOutTransparency_});
        }
        for (const TRulerZoneFill& z : CombineZoneFills(zones))
            FillCanvasRectAlpha(canvas, {z.X1, plot.Top + 1, z.X2, plot.Bottom}, z.Color,
                                static_cast<TTransparency>(z.Transparency));
    }

    // Lines are not painted with alpha. Their colour is mixed with the chart's background colour
    // instead, and transparency 0 keeps the pen's colour unchanged.
    const auto lineColor = [&](const TPen& pen, TTransparency t) {
        return t > 0 ? BlendColors(pen.Color, chart.Color(), t) : pen.Color;
    };
    // At transparency 100 the dead points would be invisible, so the pass is skipped. The valve
    // events have no such test, because their icons and texts are painted whatever the line's
    // transparency.
    if (deadPointTransparency_ < 100 && !marks_.DeadPoints.empty()) {
        const TColor color = lineColor(deadPointPen_, deadPointTransparency_);
        canvas.Brush = {clWhite, bsClear};
        canvas.Pen = deadPointPen_;
        canvas.Pen.Color = color;
        for (const TRulerLineMark& m : marks_.DeadPoints) {
            canvas.MoveTo(m.X, plot.Top);
            canvas.LineTo(m.X, plot.Bottom);
        }
    }
    if (!marks_.Events.empty()) {
        canvas.Font = ArialOf(RulerEventCharHeight);
        const TColor outColor = lineColor(penOut_, valveTimeTransparency_);
        const TColor inColor = lineColor(penIn_, valveTimeTransparency_);
        for (const TRulerLineMark& m : marks_.Events) {
            // The flat index is position * 4 + event, and the exhaust events are the even ones.
            // Index 5 gives event 1, which is odd, so the line takes the intake pen.
            const bool exhaust = m.Index % ValveEventCount % 2 == 0;
            PaintLine(canvas, m, exhaust ? penOut_ : penIn_, exhaust ? outColor : inColor);
        }
    }

    if (!marks_.Speeds.empty()) {
        for (const TRulerSpeedMark& s : marks_.Speeds)
            PaintTextBlock(canvas, s.Rect, &s.Text, &s.TextAt.X, 1, 0, marks_.LabelCharHeight);
    }
    if (marks_.Strip.Shown) PaintStrip(canvas);
}

void TRulerVtToolEx::PaintLine(TCanvas& canvas, const TRulerLineMark& m, const TPen& pen,
                               TColor lineColor) {
    const TRect plot = ParentChart()->ChartRect();
    canvas.Brush = {clWhite, bsClear};
    canvas.Pen = pen;
    canvas.Pen.Color = lineColor;
    canvas.MoveTo(m.X, plot.Top);
    canvas.LineTo(m.X, plot.Bottom);
    if (m.Icon)
        canvas.Draw(m.IconAt.X, m.IconAt.Y, ValveIcon(static_cast<TValveEvent>(m.Index % 4)));
    if (m.TextCount > 0)
        PaintTextBlock(canvas, m.TextRect, m.Texts.data(), m.TextX.data(), m.TextCount, m.TextStep,
                       RulerEventCharHeight);
    // The arrow is 8 pixels wide and 7 high. With X 100, ArrowY 50 and a positive Kind, the base
    // runs from 96 to 104 at y 50 and the tip is at y 57; otherwise the base is at 57 and the tip
    // at 50. The fill has the mixed line colour, the outline the full pen colour.
    if (m.Arrow) {
        canvas.Brush = {lineColor, bsSolid};
        canvas.Pen = {pen.Color, 1, psSolid, pmCopy};
        const int x = m.X, ay = m.ArrowY;
        if (m.Kind > 0) {
            const std::array<TPoint, 3> down = {TPoint{x - 4, ay}, {x + 4, ay}, {x, ay + 7}};
            canvas.Polygon(down);
        } else {
            const std::array<TPoint, 3> up = {TPoint{x - 4, ay + 7}, {x + 4, ay + 7}, {x, ay}};
            canvas.Polygon(up);
        }
        // The arrow has replaced the pen and brush, so the line's own are put back for whatever is
        // drawn next.
        canvas.Pen = pen;
        canvas.Pen.Color = lineColor;
        canvas.Brush = {clWhite, bsClear};
    }
}

void TRulerVtToolEx::PaintTextBlock(TCanvas& canvas, const TRect& r, const std::string* texts,
                                    const int* textX, int count, int step, int charHeight) {
    // Draws the block either in place, with offsets 0, or into a bitmap, with the block's corner
    // subtracted. A text at x 203 in a block starting at 200 then lands at x 3 of the bitmap.
    const auto paint = [&](TCanvas& c, int dx, int dy) {
        c.Font = ArialOf(charHeight);
        c.Brush = {textBgColor_, bsSolid};
        c.Pen = {textRectColor_, 1, psSolid, pmCopy};
        c.Rectangle(r.Left - dx, r.Top - dy, r.Right - dx, r.Bottom - dy);
        c.Brush = {clWhite, bsClear};
        for (int i = 0; i < count; ++i) c.TextOut(textX[i] - dx, r.Top + i * step - dy, texts[i]);
    };
    // A canvas with other text metrics must not get a picture made with the default ones, and an
    // empty rectangle gives no usable bitmap, so both are painted directly.
    if (&canvas.TextMetrics() != &DefaultTextMetrics() || r.IsEmpty()) {
        paint(canvas, 0, 0);
        return;
    }
    // The block is opaque: a picture of it drawn once serves every later paint.
    std::string key = std::to_string(charHeight) + ' ' + std::to_string(r.Width()) + ' ' +
                      std::to_string(r.Height()) + ' ' + std::to_string(textBgColor_) + ' ' +
                      std::to_string(textRectColor_);
    // Text positions enter the key relative to the block, so a block that only moved finds its old
    // picture: 203 - 200 and 253 - 250 both give 3. Size, height and colours are in the key as
    // well, so changing a colour needs no clearing of the cache.
    for (int i = 0; i < count; ++i)
        key += '|' + std::to_string(textX[i] - r.Left) + ':' + std::to_string(i * step) + texts[i];
    auto it = textBlocks_.find(key);
    if (it == textBlocks_.end()) {
        TBitmap block(r.Width(), r.Height(), textBgColor_);
        paint(block.Canvas(), r.Left, r.Top);
        it = textBlocks_.emplace(std::move(key), std::move(block)).first;
    }
    canvas.Draw(r.Left, r.Top, it->second);
}

// Every symbol is sized from the label's character height and centred in its button, so the strip
// scales with the font. A button with an empty rectangle is left out.
void TRulerVtToolEx::PaintStrip(TCanvas& canvas) {
    const TRulerStripMark& s = marks_.Strip;
    const int f = marks_.LabelCharHeight;
    canvas.Font = ArialOf(f);
    canvas.Brush = {textBgColor_, bsSolid};
    canvas.Pen = {textRectColor_, 1, psSolid, pmCopy};
    canvas.Rectangle(s.CaptionRect);
    canvas.Brush = {clWhite, bsClear};
    canvas.TextOut(s.CaptionAt.X, s.CaptionAt.Y, AutotuneCaption);
    const int top = s.Top, bottom = s.Bottom, bs = s.ButtonSize;
    const int cy = (top + bottom) / 2;
    for (TAutotuneButton b : {abPrev, abScale, abLock, abNext}) {
        const TRect& r = s.Buttons[b];
        if (r.IsEmpty()) continue;
        const int bx = r.Left;
        canvas.Brush = {ButtonFace(b, AutotuneButtonsDown & AutotuneBit(b), textBgColor_), bsSolid};
        canvas.Pen = {textRectColor_, 1, psSolid, pmCopy};
        canvas.Rectangle(r);
        const TColor sym = SymbolColor(b);
        canvas.Brush = {sym, bsSolid};
        canvas.Pen = {sym, 1, psSolid, pmCopy};
        switch (b) {
            case abPrev:
            case abNext: {
                // Half the height of the triangle, which is also its width. With f 16 it is 4, and
                // in a 20-pixel button previous has its tip at bx + 8 and its base at bx + 12;
                // next is the mirror image.
                const int t = Even(RulerRound(0.5 * f)) / 2;
                if (b == abPrev) {
                    const int sx = bx + (bs - t) / 2;
                    const std::array<TPoint, 3> p = {
                        TPoint{sx, cy}, {sx + t, cy - t}, {sx + t, cy + t}};
                    canvas.Polygon(p);
                } else {
                    const int ex = bx + bs - (bs - t) / 2;
                    const std::array<TPoint, 3> p = {
                        TPoint{ex, cy}, {ex - t, cy - t}, {ex - t, cy + t}};
                    canvas.Polygon(p);
                }
                break;
            }
            case abScale: {
                // Two triangles point away from each other. With f 20, a is 6, t is 3 and d is 2,
                // so the bases lie 2 pixels above and below the middle and the tips 5 pixels from
                // it.
                const int a = Even(RulerRound(0.3 * f));
                const int t = a / 2;
                const int sx = bx + (bs - a) / 2;
                const int d = a / 6 + 1;
                const std::array<TPoint, 3> up = {
                    TPoint{sx, cy - d}, {sx + t, cy - d - t}, {sx + a, cy - d}};
                const std::array<TPoint, 3> down = {
                    TPoint{sx, cy + d}, {sx + t, cy + d + t}, {sx + a, cy + d}};
                canvas.Polygon(up);
                canvas.Polygon(down);
                break;
            }
            case abLock: {
                const int w = Even(RulerRound(0.5 * f));
                const int bodyH = RulerRound(0.8 * w);
                const int shackleH = RulerRound(0.6 * w);
                const int sx = bx + (bs - w) / 2;
                // Body and shackle are centred as one shape, and y is the top of the body. With f
                // 20 the width is 10, the body 8 and the shackle 6 high; between 0 and 20 that
                // gives y 9, so the lock spans 3 to 17.
                const int y = (bottom - top - bodyH - shackleH) / 2 + top + shackleH;
                canvas.Rectangle(sx, y, sx + w + 1, y + bodyH);
                canvas.Pen.Width = 2;
                canvas.Brush = {sym, bsClear};
                // The ellipse reaches as far below the body's top edge as above it. The arc runs
                // from its right end to its left end, so only the upper half is drawn as the
                // shackle.
                canvas.Arc(sx + 1, y - shackleH, sx + w, y + shackleH, sx + w, y, sx + 1, y + 1);
                canvas.Pen.Width = 1;
                canvas.Brush = {textBgColor_, bsSolid};
                canvas.Pen = {textBgColor_, 1, psSolid, pmCopy};
                // The keyhole is cut out in the background colour and so must follow the body.
                // With w 10 and shackleH 6 it is 3 pixels wide and 3 high, starting 2 pixels below
                // the body's top.
                canvas.FillRect({sx + w / 2 - w / 8, y + shackleH / 3, sx + w / 2 + w / 8 + 1,
                                 y + shackleH / 3 + shackleH / 2});
                break;
            }
        }
    }
    canvas.Brush = {clWhite, bsClear};
}

}  // namespace vx
